// The stereo fold for streams with more channels than the engine's format can describe, and
// the engine PCM format that results. Pure functions on the caller's data, any thread.
#pragma once

#include <cstdint>
#include <vector>

#include "sound/records/AudioFormat.h"

namespace Corvelane {

// The largest channel count whose frame of 64-bit samples fits the 16-bit block align.
constexpr std::uint32_t largestEngineChannels = 8191;

bool stereoFoldApplies(std::uint32_t channels);

// One left and one right gain per source channel: even channels go left, odd ones right.
void buildStereoFold(std::uint32_t channels, std::vector<double>& left, std::vector<double>& right);

// Replaces FRAMES frames of LEFT.size() interleaved channels by two-channel frames, in place
// from the start of SAMPLES.
void foldToStereo(double* samples, std::uint64_t frames, const std::vector<double>& left,
                  const std::vector<double>& right);

// Interleaved doubles at RATE with CHANNELS, two when the fold applies.
AudioFormat enginePcmFormat(std::uint32_t rate, std::uint32_t channels);

}  // namespace Corvelane
