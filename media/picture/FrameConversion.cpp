/*
 * Chooses how a decoded picture becomes a VideoFrame: a direct copy when the layout qualifies,
 * else the general sample reader, and libswscale when that refuses. The descriptor looked up at
 * the start drives each choice. A later path may run on a frame that an earlier one has partly
 * filled.
 */
#include "media/picture/FrameConversion.h"

#include "media/picture/detail/DirectCopy.h"
#include "media/picture/detail/PlaneLayout.h"
#include "media/picture/detail/SwscaleConversion.h"

namespace CorvelaneVideo {

bool convertToVideoFrame(const AVFrame& source, VideoFrame& out, std::string& error)
{
    const AVPixFmtDescriptor* format = av_pix_fmt_desc_get(static_cast<AVPixelFormat>(source.format));
    if (!format) {
        error = detail::pixelFormatNotSupported("unknown");
        return false;
    }
    // Hardware pictures are downloaded before they get here; one that was not has no samples.
    if (format->flags & AV_PIX_FMT_FLAG_HWACCEL) {
        error = detail::pixelFormatNotSupported(format->name);
        return false;
    }
    if (detail::takesDirectPath(source, *format)) {
        detail::copyDirect(source, *format, out);
        return true;
    }
    std::string generalError;
    if (convertAnyToVideoFrame(source, *format, out, generalError))
        return true;
    // This text is dropped: when both paths fail, the caller gets the general path's message, or a
    // plain "not supported" one if that is empty.
    std::string swscaleError;
    if (detail::convertThroughSwscale(source, *format, out, swscaleError))
        return true;
    error = generalError.empty() ? detail::pixelFormatNotSupported(format->name) : generalError;
    return false;
}

}  // namespace CorvelaneVideo
