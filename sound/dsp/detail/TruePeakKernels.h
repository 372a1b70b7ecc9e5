// The true-peak detector's convolution: every phase over one window of history (oldest sample
// first) against the interleaved taps, returning the largest absolute result. The AVX2 forms
// give the scalar forms' result to the bit; call them only when avx2KernelsUsable(). Pure.
#pragma once

#include <cstddef>

namespace Corvelane::TruePeakKernels {

using Kernel = double (*)(const double* window, const double* interleaved, std::size_t length);

double largestOfFourPhasesAvx2(const double* window, const double* interleaved, std::size_t length);
double largestOfTwoPhasesAvx2(const double* window, const double* interleaved, std::size_t length);

}  // namespace Corvelane::TruePeakKernels
