// Source records for the output tests. Pure function; any thread.
#pragma once

#include "sound/records/SourceFormat.h"

namespace CorvelaneTest {

// A PCM source whose container equals its valid bits; stereo gets mask 0x3 unless MASK is given.
inline Corvelane::SourceFormat pcmSource(std::uint32_t rate, std::uint16_t channels, std::uint16_t bits,
                                         bool isFloat = false, std::uint32_t mask = ~0u, bool lossless = true)
{
    Corvelane::SourceFormat source;
    source.sampleRate = rate;
    source.channels = channels;
    source.validBits = bits;
    source.containerBits = bits;
    source.channelMask = mask != ~0u ? mask : channels == 2 ? 0x3u : 0u;
    source.isFloat = isFloat;
    source.lossless = lossless;
    return source;
}

}  // namespace CorvelaneTest
