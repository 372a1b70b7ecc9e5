// The true-peak detector's convolution: for COUNT windows of history (oldest sample first,
// STRIDE doubles apart, one per channel), every phase against the interleaved taps; LARGEST[c]
// becomes window c's largest absolute result. The AVX2 forms give the scalar forms' results to
// the bit; call them only when avx2KernelsUsable(). Pure.
#pragma once

#include <cstddef>

namespace Corvelane::TruePeakKernels {

using Kernel = void (*)(const double* first, std::size_t stride, std::size_t count,
                        const double* interleaved, std::size_t length, double* largest);

void largestOfFourPhasesAvx2(const double* first, std::size_t stride, std::size_t count,
                             const double* interleaved, std::size_t length, double* largest);
void largestOfTwoPhasesAvx2(const double* first, std::size_t stride, std::size_t count,
                            const double* interleaved, std::size_t length, double* largest);

}  // namespace Corvelane::TruePeakKernels
