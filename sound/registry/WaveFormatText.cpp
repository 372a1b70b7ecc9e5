#include "sound/registry/WaveFormatText.h"

#include <cstddef>
#include <cstring>

namespace Corvelane {

std::string describeWaveFormat(const win::WAVEFORMATEX* format)
{
    unsigned validBits = format->wBitsPerSample;
    if (format->wFormatTag == win::WAVE_FORMAT_EXTENSIBLE && format->cbSize > 21) {
        // The extensible record continues right after the 18 bytes, as the audio client lays it out.
        win::WORD extensibleBits = 0;
        std::memcpy(&extensibleBits,
                    reinterpret_cast<const unsigned char*>(format)
                        + offsetof(win::WAVEFORMATEXTENSIBLE, Samples),
                    sizeof extensibleBits);
        validBits = extensibleBits;
    }
    return std::to_string(format->nSamplesPerSec) + " Hz / " + std::to_string(validBits)
           + " valid / " + std::to_string(format->wBitsPerSample) + " container / "
           + std::to_string(format->nChannels) + " ch";
}

}  // namespace Corvelane
