#include "media/picture/detail/SwscaleConversion.h"

#include "media/picture/FrameConversion.h"
#include "media/picture/detail/PlaneLayout.h"

#include <cstring>
#include <memory>

extern "C" {
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

namespace CorvelaneVideo::detail {

namespace {

struct SwsContextDeleter {
    void operator()(SwsContext* context) const { sws_freeContext(context); }
};

struct FrameDeleter {
    void operator()(AVFrame* frame) const { av_frame_free(&frame); }
};
using FramePtr = std::unique_ptr<AVFrame, FrameDeleter>;

// The coefficients match the matrix tag the record will carry: RGB-like sources are tagged
// BT.709, so they are converted with it whatever colour space the frame claims.
int coefficientsFor(const AVFrame& source, const AVPixFmtDescriptor& format)
{
    if (format.flags & AV_PIX_FMT_FLAG_RGB)
        return SWS_CS_ITU709;
    switch (source.colorspace) {
    case AVCOL_SPC_BT709:
        return SWS_CS_ITU709;
    case AVCOL_SPC_BT2020_NCL:
    case AVCOL_SPC_BT2020_CL:
        return SWS_CS_BT2020;
    default:
        return source.height < 720 ? SWS_CS_ITU601 : SWS_CS_ITU709;
    }
}

// libswscale's own Bayer-to-yuv420p writer always writes studio range, whatever range it is
// asked for, while the record of a Bayer picture is tagged full range; through RGB24 the general
// path makes the full-range BT.709 samples the tag promises.
AVPixelFormat targetFor(const AVPixFmtDescriptor& format)
{
    const int depth = format.comp[0].depth;
    if ((format.flags & AV_PIX_FMT_FLAG_BAYER) && depth <= 8)
        return AV_PIX_FMT_RGB24;
    return depth <= 8 ? AV_PIX_FMT_YUV420P : AV_PIX_FMT_YUV420P10LE;
}

FramePtr newFrame(AVPixelFormat format, int width, int height)
{
    FramePtr frame(av_frame_alloc());
    if (!frame)
        return nullptr;
    frame->format = format;
    frame->width = width;
    frame->height = height;
    if (av_frame_get_buffer(frame.get(), 32) < 0)
        return nullptr;
    return frame;
}

bool anyLineSizeNegative(const AVFrame& frame)
{
    for (int p = 0; p < 4; ++p) {
        if (frame.data[p] && frame.linesize[p] < 0)
            return true;
    }
    return false;
}

// libswscale reads some layouts (XYZ among them) wrongly through negative line sizes, so a
// bottom-up picture is first copied top-down. Its XYZ reader also looks at the row padding,
// which is zeroed so the result does not depend on stale memory.
FramePtr topDownCopy(const AVFrame& source)
{
    const auto format = static_cast<AVPixelFormat>(source.format);
    FramePtr copy = newFrame(format, source.width, source.height);
    if (!copy)
        return nullptr;
    for (AVBufferRef* buffer : copy->buf) {
        if (buffer)
            std::memset(buffer->data, 0, buffer->size);
    }
    const std::uint8_t* planes[4] = {source.data[0], source.data[1], source.data[2], source.data[3]};
    av_image_copy(copy->data, copy->linesize, planes, source.linesize, format, source.width,
                  source.height);
    return copy;
}

bool usesFullRange(const AVFrame& source, const AVPixFmtDescriptor& format)
{
    constexpr std::uint64_t fullRangeFlags =
        AV_PIX_FMT_FLAG_PAL | AV_PIX_FMT_FLAG_RGB | AV_PIX_FMT_FLAG_BAYER;
    return (format.flags & fullRangeFlags) || source.color_range == AVCOL_RANGE_JPEG;
}

}  // namespace

bool convertThroughSwscale(const AVFrame& source, const AVPixFmtDescriptor& format,
                           VideoFrame& out, std::string& error)
{
    const auto sourceFormat = static_cast<AVPixelFormat>(source.format);
    if (!sws_isSupportedInput(sourceFormat) || !planesPresent(source, format))
        return false;
    FramePtr topDown;
    if (anyLineSizeNegative(source)) {
        topDown = topDownCopy(source);
        if (!topDown)
            return false;
    }
    const AVFrame& input = topDown ? *topDown : source;
    const AVPixelFormat target = targetFor(format);
    std::unique_ptr<SwsContext, SwsContextDeleter> context(
        sws_getContext(input.width, input.height, sourceFormat, input.width, input.height, target,
                       SWS_BILINEAR | SWS_ACCURATE_RND, nullptr, nullptr, nullptr));
    if (!context)
        return false;
    const int* coefficients = sws_getCoefficients(coefficientsFor(source, format));
    const int range = usesFullRange(source, format) ? 1 : 0;
    sws_setColorspaceDetails(context.get(), coefficients, range, coefficients, range, 0, 1 << 16,
                             1 << 16);

    FramePtr converted = newFrame(target, input.width, input.height);
    if (!converted)
        return false;
    const int rows = sws_scale(context.get(), input.data, input.linesize, 0, input.height,
                               converted->data, converted->linesize);
    if (rows != input.height)
        return false;
    return convertToVideoFrame(*converted, out, error);
}

}  // namespace CorvelaneVideo::detail
