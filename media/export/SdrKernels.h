// Standard dynamic range pixels from 8-bit codes in fixed point, for the picture export. Each
// channel's value times 255 plus one half is linear in the codes (Y', Cb and Cr), so it is a
// sum of integer products; a sum too near a rounding step for its error to be ruled out is
// flagged, and the caller does that pixel again in doubles. Pure functions, any thread.
#pragma once

#include <cstdint>

namespace CorvelaneVideo::SdrKernels {

// Value = y * luma + cb * fromCb + cr * fromCr + offset, in units of 2^-20, plus a bias that
// keeps it positive. Red takes no Cb and blue no Cr: their factors are 0.
struct Channel {
    std::int32_t luma, fromCb, fromCr, offset;
};

struct Coefficients {
    Channel red, green, blue;
};

constexpr int shift = 20;
constexpr std::int32_t bias = 1024;  // codes, added to every offset
constexpr std::int32_t room = 512;   // units; each sum's error stays below 385

// COUNT pixels: OUT[x] packed as B, G, R, 255 in a little-endian word; NEAR[x] nonzero where
// the pixel must be done again. Returns how many are.
using Kernel = int (*)(const Coefficients& k, const std::uint8_t* y, const std::uint8_t* cb,
                       const std::uint8_t* cr, int count, std::uint32_t* out, std::uint8_t* near);

int convert(const Coefficients& k, const std::uint8_t* y, const std::uint8_t* cb,
            const std::uint8_t* cr, int count, std::uint32_t* out, std::uint8_t* near);
int convertAvx2(const Coefficients& k, const std::uint8_t* y, const std::uint8_t* cb,
                const std::uint8_t* cr, int count, std::uint32_t* out, std::uint8_t* near);

// The kernel for this processor: the AVX2 one where it runs, unless turned off for tests.
Kernel kernel();
void allowAvx2(bool allowed);

}  // namespace CorvelaneVideo::SdrKernels
