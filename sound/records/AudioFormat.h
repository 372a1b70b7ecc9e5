// The description of a stream of sample frames: the engine's PCM (interleaved doubles) or
// IEC 61937 bursts. A plain copyable value; the engine's own record stays at one address, which
// keys the output registry.
#pragma once

#include <cstdint>

namespace Corvelane {

struct AudioFormat {
    std::uint32_t sampleRate = 0;     // frames per second
    std::uint16_t channels = 0;       // samples per frame
    std::uint16_t bitsPerSample = 0;  // 64 for engine PCM, 16 for IEC 61937 bursts
    std::uint16_t blockAlign = 0;     // bytes per frame
    std::uint16_t reserved = 0;
    std::uint32_t bytesPerSecond = 0;  // sampleRate x blockAlign
};

static_assert(sizeof(AudioFormat) == 16, "AudioFormat is a 16-byte record");

}  // namespace Corvelane
