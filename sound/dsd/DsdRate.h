// The PCM rate a DSD stream is delivered at, chosen by the engine's rate policies, and the name
// of a DSD rate (DSD64, DSD128, ...). Pure functions, callable from any thread.
#pragma once

#include <cstdint>
#include <string>

namespace Corvelane {

// POLICY44 divides 176400 Hz for DSD rates that are multiples of 44100 Hz, POLICY48 divides
// 192000 Hz for the others; 0 when the DSD rate cannot be decimated to that rate.
std::uint32_t dsdPcmRate(std::uint32_t dsdRate, std::uint32_t policy44, std::uint32_t policy48);

bool isDsd44Family(std::uint32_t dsdRate);

// "DSD" and the rate as a multiple of 44100 Hz (or of 48000 Hz for the other family).
std::string dsdRateName(std::uint32_t dsdRate);

}  // namespace Corvelane
