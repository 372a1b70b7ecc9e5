// What the tests may change in the subtitle extraction: the bound on a track's bitmap pixels
// (1 GiB), so that the memory failure is shown without a gigabyte of pictures. Any thread;
// read at each bitmap cue.
#pragma once

#include <cstdint>

namespace CorvelaneVideo {

constexpr std::int64_t kSubtitlePixelByteLimit = std::int64_t(1) << 30;

// BYTES, or kSubtitlePixelByteLimit again.
void setSubtitlePixelByteLimitForTests(std::int64_t bytes);
std::int64_t subtitlePixelByteLimit();

}  // namespace CorvelaneVideo
