/*
 * Translates the colour tags of a decoded FFmpeg frame into VideoFrame's range, matrix and
 * transfer values. Range and matrix are first set from the tags, then overwritten for RGB and
 * palette sources. The transfer value comes from the tags in either case.
 */
#include "media/picture/FrameConversion.h"

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/pixdesc.h>
}

namespace CorvelaneVideo {

namespace {

// These formats mean full range by themselves, so they count as such even when the frame's range
// tag does not say so.
bool isJpegFormat(AVPixelFormat format)
{
    return format == AV_PIX_FMT_YUVJ420P || format == AV_PIX_FMT_YUVJ422P ||
           format == AV_PIX_FMT_YUVJ444P;
}

std::int32_t matrixFor(const AVFrame& source)
{
    switch (source.colorspace) {
    case AVCOL_SPC_BT709:
        return VideoFrame::MatrixBt709;
    case AVCOL_SPC_BT470BG:
    case AVCOL_SPC_SMPTE170M:
    case AVCOL_SPC_SMPTE240M:
        return VideoFrame::MatrixBt601;
    case AVCOL_SPC_BT2020_NCL:
    case AVCOL_SPC_BT2020_CL:
        return VideoFrame::MatrixBt2020;
    // Matrix tags not listed above land here as well, and the height decides: 1080 rows give
    // BT.709, 576 give BT.601.
    default:
        // Untagged pictures follow the usual convention: HD is BT.709, SD is BT.601.
        return source.height >= 720 ? VideoFrame::MatrixBt709 : VideoFrame::MatrixBt601;
    }
}

std::int32_t transferFor(const AVFrame& source)
{
    switch (source.color_trc) {
    case AVCOL_TRC_SMPTE2084:
        return VideoFrame::TransferPq;
    case AVCOL_TRC_ARIB_STD_B67:
        return VideoFrame::TransferHlg;
    // Every other curve, including an unspecified one, counts as SDR.
    default:
        return VideoFrame::TransferSdr;
    }
}

}  // namespace

void applyColourTags(const AVFrame& source, VideoFrame& out)
{
    const auto format = static_cast<AVPixelFormat>(source.format);
    out.fullRange = source.color_range == AVCOL_RANGE_JPEG || isJpegFormat(format);
    out.matrix = matrixFor(source);
    // RGB and palette pictures are turned into full-range BT.709, whatever the frame claims.
    const AVPixFmtDescriptor* descriptor = av_pix_fmt_desc_get(format);
    // Has to follow the assignments above, since it replaces their results.
    if (descriptor && (descriptor->flags & (AV_PIX_FMT_FLAG_PAL | AV_PIX_FMT_FLAG_RGB))) {
        out.fullRange = true;
        out.matrix = VideoFrame::MatrixBt709;
    }
    out.transfer = transferFor(source);
}

}  // namespace CorvelaneVideo
