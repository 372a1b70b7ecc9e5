#include "sound/dsp/VectorKernels.h"

#include <atomic>

namespace Corvelane {

namespace {

std::atomic<bool> allowedByTests{true};

}  // namespace

bool avx2KernelsUsable()
{
    static const bool hasAvx2 = __builtin_cpu_supports("avx2");
    return hasAvx2 && allowedByTests.load(std::memory_order_relaxed);
}

void allowAvx2Kernels(bool allowed)
{
    allowedByTests.store(allowed, std::memory_order_relaxed);
}

}  // namespace Corvelane
