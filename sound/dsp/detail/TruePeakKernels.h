// The true-peak detector's convolution. The scalar form: for COUNT windows of history (oldest
// sample first, STRIDE doubles apart, one per channel), every phase against the interleaved
// taps; LARGEST[c] becomes window c's largest absolute result. The vector forms measure runs of
// frames and give the scalar form's results to the bit; call the AVX2 ones only when
// avx2KernelsUsable(), the AVX-512 ones only when avx512KernelsUsable(). Pure.
#pragma once

#include <cstddef>

namespace Corvelane::TruePeakKernels {

using Kernel = void (*)(const double* first, std::size_t stride, std::size_t count,
                        const double* interleaved, std::size_t length, double* largest);

// FRAMES consecutive frames at once: the window of frame i and channel c starts at
// FIRST + c * STRIDE + i, and PEAKS[i] becomes the largest of the channels' LARGEST, taken as the
// detector takes it. Reads up to seven samples past the last window; LENGTH is 33.
using RunKernel = void (*)(const double* first, std::size_t stride, std::size_t channels,
                           const double* interleaved, std::size_t length, std::size_t frames,
                           double* peaks);

void framesOfFourPhasesAvx2(const double* first, std::size_t stride, std::size_t channels,
                            const double* interleaved, std::size_t length, std::size_t frames,
                            double* peaks);
void framesOfTwoPhasesAvx2(const double* first, std::size_t stride, std::size_t channels,
                           const double* interleaved, std::size_t length, std::size_t frames,
                           double* peaks);
void framesOfFourPhasesAvx512(const double* first, std::size_t stride, std::size_t channels,
                              const double* interleaved, std::size_t length, std::size_t frames,
                              double* peaks);
void framesOfTwoPhasesAvx512(const double* first, std::size_t stride, std::size_t channels,
                             const double* interleaved, std::size_t length, std::size_t frames,
                             double* peaks);

}  // namespace Corvelane::TruePeakKernels
