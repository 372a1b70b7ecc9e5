// Runs of 8-bit codes clamped into a range, for the NV12 planes of a picture kept at its size:
// a plain loop and an AVX2 one, which is called only where the processor has it. The run is as
// fast as a copy of it, which is all the same-size conversion has to cost. Pure functions, any
// thread; IN and OUT do not overlap.
#pragma once

#include <cstddef>
#include <cstdint>

namespace CorvelaneVideo::ClampKernels {

using Kernel = void (*)(const std::uint8_t* in, std::uint8_t* out, std::size_t count, std::uint8_t low,
                        std::uint8_t high);

void clamp(const std::uint8_t* in, std::uint8_t* out, std::size_t count, std::uint8_t low, std::uint8_t high);
void clampAvx2(const std::uint8_t* in, std::uint8_t* out, std::size_t count, std::uint8_t low,
               std::uint8_t high);

// The kernel for this processor.
Kernel kernel();

}  // namespace CorvelaneVideo::ClampKernels
