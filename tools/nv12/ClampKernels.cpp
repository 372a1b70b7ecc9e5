#include "tools/nv12/ClampKernels.h"

#include <algorithm>

namespace CorvelaneVideo::ClampKernels {

void clamp(const std::uint8_t* __restrict in, std::uint8_t* __restrict out, std::size_t count, std::uint8_t low,
           std::uint8_t high)
{
    // The bounds are plain values, not members a byte store could alias: the loop vectorises.
    for (std::size_t i = 0; i < count; ++i)
        out[i] = std::min(std::max(in[i], low), high);
}

Kernel kernel()
{
    static const bool hasAvx2 = __builtin_cpu_supports("avx2");
    return hasAvx2 ? clampAvx2 : clamp;
}

}  // namespace CorvelaneVideo::ClampKernels
