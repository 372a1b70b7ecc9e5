// CUE sheet times ("mm:ss:ff", 75 CD frames per second) and their sample frames. Pure functions,
// any thread.
#pragma once

#include <cstdint>
#include <string>

namespace Corvelane {

constexpr std::int64_t cdFramesPerSecond = 75;

struct CueTime {
    std::int64_t cdFrames = 0;
    bool ok = false;
};

// Minutes (any count from 0, read as 32-bit), seconds 0..59 and frames 0..74 separated by ":";
// white space before each part is skipped and anything after the frames is ignored.
CueTime parseCueTime(const std::string& text);

// (cdFrames x sampleRate + 37) / 75, rounded to the nearest frame; 0 for 0 or a negative count
// read as signed. A product past 64 bits gives the largest frame, which no file reaches.
std::uint64_t cueFramesToSamples(std::uint64_t cdFrames, std::uint32_t sampleRate);

}  // namespace Corvelane
