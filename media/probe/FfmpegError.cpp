#include "media/probe/FfmpegError.h"

#include "platform/text/SystemError.h"

#include <array>

extern "C" {
#include <libavutil/error.h>
}

namespace CorvelaneVideo {

namespace {

// FFmpeg's own codes are tags far outside the range of system error numbers.
constexpr int largestSystemErrorNumber = 4095;

}  // namespace

std::string ffmpegErrorText(int code)
{
    // System errors read the same whatever the user's language, as on Windows.
    if (code < 0 && -code <= largestSystemErrorNumber)
        return platform::systemErrorText(-code).substr(0, 63);
    // Zero-filled so the text always ends inside the buffer, whatever av_strerror writes.
    std::array<char, 64> buffer{};
    av_strerror(code, buffer.data(), buffer.size() - 1);
    return std::string(buffer.data());
}

}  // namespace CorvelaneVideo
