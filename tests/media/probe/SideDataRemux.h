// Writes a copy of a file's first stream into a new Matroska file with stream-level HDR side
// data of the test's choosing (FFmpeg's CLI cannot add it). One test thread at a time.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>

namespace CorvelaneTest {

struct StreamSideData {
    std::optional<std::uint32_t> maxCll, maxFall;  // content light level, both or neither
    std::optional<int> masteringPeak;              // cd/m², with luminance values
    std::optional<int> doviProfile, doviCompatibility;
};

// True when OUT was written.
bool remuxWithSideData(const std::filesystem::path& in, const std::filesystem::path& out,
                       const StreamSideData& sideData);

}  // namespace CorvelaneTest
