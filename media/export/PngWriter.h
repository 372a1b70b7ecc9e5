// 32-bit pixels (B, G, R and an ignored byte) written as an 8-bit RGB PNG file: Sub filter, one
// zlib stream at level 6 in one IDAT chunk. Pure functions apart from the file; any thread.
#pragma once

#include <cstdint>
#include <vector>

namespace CorvelaneVideo {

// The whole PNG file in memory; false (FILE untouched) for an empty size, no pixels or a failed
// compression.
bool encodePng(int width, int height, const std::uint8_t* pixels, std::vector<std::uint8_t>& file);

}  // namespace CorvelaneVideo
