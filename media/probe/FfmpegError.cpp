#include "media/probe/FfmpegError.h"

#include <array>

extern "C" {
#include <libavutil/error.h>
}

namespace CorvelaneVideo {

std::string ffmpegErrorText(int code)
{
    // Zero-filled so the text always ends inside the buffer, whatever av_strerror writes.
    std::array<char, 64> buffer{};
    av_strerror(code, buffer.data(), buffer.size() - 1);
    return std::string(buffer.data());
}

}  // namespace CorvelaneVideo
