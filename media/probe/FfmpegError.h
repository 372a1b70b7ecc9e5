// The one way an FFmpeg result code becomes text in this program: every "prefix: lower-layer
// text" message (probe, decoders, subtitle extraction, converter) ends with this. Pure
// function, any thread.
#pragma once

#include <string>

namespace CorvelaneVideo {

// FFmpeg's own text for CODE (av_strerror), at most 63 characters; FFmpeg supplies a generic
// text for codes it does not know.
std::string ffmpegErrorText(int code);

}  // namespace CorvelaneVideo
