/*
 * Chooses the pixel conversion routine at run time: the AVX2 one if the processor has it and the
 * switch allows it, otherwise the one here.
 */
#include "media/export/SdrKernels.h"

#include "media/export/detail/SdrKernelsBody.h"

#include <atomic>

namespace CorvelaneVideo::SdrKernels {

namespace {

std::atomic<bool> allowedByTests{true};

}  // namespace

int convert(const Coefficients& k, const std::uint8_t* y, const std::uint8_t* cb,
            const std::uint8_t* cr, int count, std::uint32_t* out, std::uint8_t* near)
{
    return convertBody(k, y, cb, cr, count, out, near);
}

Kernel kernel()
{
    // Asked once per process, while the switch is read on each call.
    static const bool hasAvx2 = __builtin_cpu_supports("avx2");
    return hasAvx2 && allowedByTests.load(std::memory_order_relaxed) ? convertAvx2 : convert;
}

void allowAvx2(bool allowed)
{
    allowedByTests.store(allowed, std::memory_order_relaxed);
}

}  // namespace CorvelaneVideo::SdrKernels
