// Quantisation of the engine's doubles to integer samples with triangular (TPDF) dither where
// values do not fit, and the xorshift64* noise generator behind it. Pure functions over the
// caller's state; the render thread owns the state it passes.
#pragma once

#include <cstdint>

namespace Corvelane {

// One step of xorshift64*: advances STATE and returns a number in [0, 1).
double nextDitherNumber(std::uint64_t& state);

// Writes COUNT samples into OUT in containers of CONTAINERBITS (16, 24 or 32) holding VALIDBITS
// (8..32). False when the widths are refused. DITHERED (when given) tells whether noise was added.
bool quantizeWithTpdf(const double* samples, std::uint64_t count, void* out, unsigned containerBits,
                      unsigned validBits, std::uint64_t* ditherState, bool* dithered);

}  // namespace Corvelane
