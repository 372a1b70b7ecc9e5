// 32-bit pixels (B, G, R and an ignored byte) written as an 8-bit RGB PNG file: Sub filter, one
// zlib stream at level 6 in one IDAT chunk. Pure functions apart from the file; any thread.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace CorvelaneVideo {

// The whole PNG file in memory; false (FILE untouched) for an empty size, no pixels or a failed
// compression.
bool encodePng(int width, int height, const std::uint8_t* pixels, std::vector<std::uint8_t>& file);

// PATH is a UTF-16 path. True only when the file was opened, every byte written and the file
// closed; an existing file is overwritten, a partly written one is left as it is.
bool writePng(const std::u16string& path, int width, int height, const std::uint8_t* pixels);

}  // namespace CorvelaneVideo
