// The exclusive-mode formats offered to a device for one source, in the order to try them, their
// WAVEFORMATEX/WAVEFORMATEXTENSIBLE form and their description. Pure functions; any thread.
#pragma once

#include "platform/audio/WaveFormat.h"
#include "sound/records/SourceFormat.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Corvelane {

// One sample width offered to the device.
struct SampleLayout {
    std::uint16_t containerBits = 0;
    std::uint16_t validBits = 0;
    bool isFloat = false;
    bool exact = false;  // the source values survive unchanged in this layout
    bool operator==(const SampleLayout&) const = default;
};

// One channel count offered to the device.
struct ChannelChoice {
    std::uint16_t channels = 0;
    std::uint32_t channelMask = 0;
    bool channelsMixed = false;  // the converter mixes the engine's channels to this count
};

struct ExclusiveCandidate {
    std::uint32_t sampleRate = 0;
    std::uint16_t channels = 0;
    std::uint16_t containerBits = 0;
    std::uint16_t validBits = 0;
    bool isFloat = false;
    std::uint32_t channelMask = 0;
    bool extensible = false;  // WAVEFORMATEXTENSIBLE rather than a plain WAVEFORMATEX
    bool exact = false;
    bool channelsMixed = false;

    bool operator==(const ExclusiveCandidate&) const = default;
    // For example "48000 Hz, 2 ch, 16-bit, mask 0x3".
    std::string describe() const;
};

std::vector<ExclusiveCandidate> exclusiveCandidates(const SourceFormat& request);
std::vector<SampleLayout> sampleLayoutsFor(const SourceFormat& request);
std::vector<std::uint32_t> channelMasksFor(std::uint16_t channels, std::uint32_t requestMask);
std::uint32_t standardChannelMask(std::uint16_t channels);

// The 40-byte record; a plain header uses its first 18 bytes and leaves the rest zero.
win::WAVEFORMATEXTENSIBLE toWaveFormat(const ExclusiveCandidate& candidate);

}  // namespace Corvelane
