// The format an output stream was initialised with, as the converter and the status read it.
// Plain value; any thread.
#pragma once

#include <cstdint>

namespace Corvelane {

struct DeviceFormat {
    std::uint32_t sampleRate = 0;
    std::uint16_t channels = 0;
    std::uint16_t containerBits = 0;  // bits per sample in memory
    std::uint16_t validBits = 0;
    bool isFloat = false;
    std::uint32_t channelMask = 0;  // 0 when the format carries none
};

}  // namespace Corvelane
