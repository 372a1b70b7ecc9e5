// What the source of an open file decoder really is, filed in the output registry under the
// address of the decoder's AudioFormat and read by the output to choose its format. Plain value.
#pragma once

#include <cstdint>

namespace Corvelane {

struct SourceFormat {
    std::uint32_t sampleRate = 0;
    std::uint16_t channels = 0;
    std::uint16_t validBits = 0;
    std::uint16_t containerBits = 0;
    std::uint32_t channelMask = 0;
    bool isFloat = false;
    bool lossless = false;
    std::uint32_t dsdRate = 0;
    bool passthrough = false;
    std::uint16_t iecFormatTag = 0;  // wave format tag of IEC 61937 bursts, 0 without passthrough
};

}  // namespace Corvelane
