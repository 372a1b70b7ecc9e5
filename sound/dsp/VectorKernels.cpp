/*
 * Combines a processor check made once per process with a test switch read on each call, so a
 * changed switch shows in the next answer.
 */
#include "sound/dsp/VectorKernels.h"

#include <atomic>

namespace Corvelane {

namespace {

std::atomic<bool> avx2AllowedByTests{true};
std::atomic<bool> avx512AllowedByTests{true};

}  // namespace

bool avx2KernelsUsable()
{
    static const bool hasAvx2 = __builtin_cpu_supports("avx2");
    return hasAvx2 && avx2AllowedByTests.load(std::memory_order_relaxed);
}

bool avx512KernelsUsable()
{
    static const bool hasAvx512 = __builtin_cpu_supports("avx512f");
    // Asking avx2KernelsUsable as well makes allowAvx2Kernels(false) switch off both forms.
    return hasAvx512 && avx512AllowedByTests.load(std::memory_order_relaxed) && avx2KernelsUsable();
}

void allowAvx2Kernels(bool allowed)
{
    avx2AllowedByTests.store(allowed, std::memory_order_relaxed);
}

void allowAvx512Kernels(bool allowed)
{
    avx512AllowedByTests.store(allowed, std::memory_order_relaxed);
}

}  // namespace Corvelane
