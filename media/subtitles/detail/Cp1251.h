// The Windows-1251 reading of subtitle files that are neither marked nor valid UTF-8.
#pragma once

#include <cstdint>

namespace CorvelaneVideo::detail {

// Bytes 00-7F stand for themselves, C0-FF for the Cyrillic letters; of 80-BF only the
// punctuation and letters that subtitles use are mapped, every other byte is U+FFFD.
std::uint32_t subtitleCp1251CodePoint(unsigned char byte);

}  // namespace CorvelaneVideo::detail
