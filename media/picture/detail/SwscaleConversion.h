// The last resort for layouts neither the direct nor the general path reads (Bayer, floating
// point, XYZ): libswscale converts to yuv420p or yuv420p10le, which the direct path copies (or,
// for 8-bit Bayer, to rgb24 for the general path).
#pragma once

#include "media/picture/VideoFrame.h"

#include <string>

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/pixdesc.h>
}

namespace CorvelaneVideo::detail {

// False when libswscale does not take the format or any step fails; ERROR receives the text of
// copying libswscale's output, should that fail.
bool convertThroughSwscale(const AVFrame& source, const AVPixFmtDescriptor& format,
                           VideoFrame& out, std::string& error);

}  // namespace CorvelaneVideo::detail
