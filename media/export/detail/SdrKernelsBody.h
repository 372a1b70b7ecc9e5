// The loop both kernels compile: plain integer code the compiler vectorises, with no library
// calls, so the AVX2 file holds no inline function another file could share.
#pragma once

#include "media/export/SdrKernels.h"

namespace CorvelaneVideo::SdrKernels {

static inline std::int32_t clampedCode(std::int32_t value)
{
    const std::int32_t code = (value >> shift) - bias;
    return code < 0 ? 0 : (code > 255 ? 255 : code);
}

// Within ROOM of a whole code: the fraction plus ROOM wraps below 2 ROOM.
static inline std::int32_t nearStep(std::int32_t value)
{
    return ((value + room) & ((1 << shift) - 1)) < 2 * room ? 1 : 0;
}

static inline int convertBody(const Coefficients& k, const std::uint8_t* __restrict y,
                              const std::uint8_t* __restrict cb, const std::uint8_t* __restrict cr,
                              int count, std::uint32_t* __restrict out,
                              std::uint8_t* __restrict near)
{
    const Channel red = k.red, green = k.green, blue = k.blue;
    int nearCount = 0;
    for (int x = 0; x < count; ++x) {
        const std::int32_t vy = y[x], vb = cb[x], vr = cr[x];
        const std::int32_t r = vy * red.luma + vr * red.fromCr + red.offset;
        const std::int32_t g = vy * green.luma + vb * green.fromCb + vr * green.fromCr + green.offset;
        const std::int32_t b = vy * blue.luma + vb * blue.fromCb + blue.offset;
        const std::int32_t flagged = nearStep(r) | nearStep(g) | nearStep(b);
        out[x] = 0xFF000000u | static_cast<std::uint32_t>(clampedCode(r)) << 16 |
                 static_cast<std::uint32_t>(clampedCode(g)) << 8 |
                 static_cast<std::uint32_t>(clampedCode(b));
        near[x] = static_cast<std::uint8_t>(flagged);
        nearCount += flagged;
    }
    return nearCount;
}

}  // namespace CorvelaneVideo::SdrKernels
