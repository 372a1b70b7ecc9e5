// The direct path: NV12, P010LE and little-endian planar YUV or grey of depth 8 to 16, copied
// (or chroma averaged into 4:2:0) in one pass per plane.
#pragma once

#include "media/picture/VideoFrame.h"

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/pixdesc.h>
}

namespace CorvelaneVideo::detail {

// True when SOURCE in FORMAT can be copied by copyDirect.
bool takesDirectPath(const AVFrame& source, const AVPixFmtDescriptor& format);

void copyDirect(const AVFrame& source, const AVPixFmtDescriptor& format, VideoFrame& out);

}  // namespace CorvelaneVideo::detail
