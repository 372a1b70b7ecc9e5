// The three-track album of the CUE tests: engine/tones.flac (9 s at 44.1 kHz, a tone change every
// 3 s) and a sheet for it whose tracks start at 0, 2.667 s and 6.133 s.
#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

#include "tests/support/Fixtures.h"

namespace CorvelaneTest {

constexpr std::uint64_t albumFrames = 396900;
constexpr std::uint64_t albumTrackTwoStart = 200 * 588;   // INDEX 01 00:02:50
constexpr std::uint64_t albumTrackTwoEnd = 460 * 588;     // INDEX 01 00:06:10
constexpr std::uint64_t albumTrackThreeStart = albumTrackTwoEnd;

// DIR/album.cue, naming the fixture by its absolute path.
std::filesystem::path writeAlbumSheet(const TempDir& dir);

// "SHEET|TRACK".
std::filesystem::path trackRef(const std::filesystem::path& sheet, int track);

// Track 2 as doubles, cut by ffmpeg's atrim.
std::vector<std::uint8_t> albumTrackTwoReference();

}  // namespace CorvelaneTest
