// Compiled with AVX2 but without FMA or contraction. A vector holds four consecutive frames of
// one phase's partial sum; every element sees the scalar form's products, partial sums and
// maxima in the scalar form's order, so the results agree to the bit. Only intrinsics here: an
// inline library function compiled with AVX2 could be the copy the linker keeps for the whole
// program.
#include "sound/dsp/detail/TruePeakKernels.h"

#include <immintrin.h>

namespace Corvelane::TruePeakKernels {

namespace {

constexpr std::size_t windowLength = 33;
constexpr std::size_t framesPerVector = 4;
// Two phases at a time: their sixteen partial sums of four lanes would fill every register.
constexpr int phasesPerPass = 2;

// Phases FIRST and FIRST + 1 of one channel for four frames, folded into LARGEST in phase
// order: four partial sums per phase over interleaved taps (tap j into sum j mod 4, the last
// tap into sum 0), added as (s0 + s1) + (s2 + s3). max(m, peak) keeps peak where m is not a
// number, as the scalar "peak < m ? m : peak" does.
template <int Factor>
__m256d foldPhases(const double* window, const double* interleaved, int first, __m256d largest)
{
    const __m256d signBit = _mm256_set1_pd(-0.0);
    __m256d sums[4][phasesPerPass];
    for (int lane = 0; lane < 4; ++lane) {
        for (int p = 0; p < phasesPerPass; ++p)
            sums[lane][p] = _mm256_setzero_pd();
    }
    std::size_t j = 0;
    for (; j + 4 <= windowLength; j += 4) {
        for (int lane = 0; lane < 4; ++lane) {
            const __m256d samples = _mm256_loadu_pd(window + j + lane);
            const double* taps = interleaved + (j + lane) * Factor + first;
            for (int p = 0; p < phasesPerPass; ++p)
                sums[lane][p] = _mm256_add_pd(sums[lane][p], _mm256_mul_pd(_mm256_broadcast_sd(taps + p), samples));
        }
    }
    for (; j < windowLength; ++j) {
        const __m256d samples = _mm256_loadu_pd(window + j);
        const double* taps = interleaved + j * Factor + first;
        for (int p = 0; p < phasesPerPass; ++p)
            sums[0][p] = _mm256_add_pd(sums[0][p], _mm256_mul_pd(_mm256_broadcast_sd(taps + p), samples));
    }
    for (int p = 0; p < phasesPerPass; ++p) {
        const __m256d total = _mm256_add_pd(_mm256_add_pd(sums[0][p], sums[1][p]),
                                            _mm256_add_pd(sums[2][p], sums[3][p]));
        largest = _mm256_max_pd(_mm256_andnot_pd(signBit, total), largest);
    }
    return largest;
}

template <int Factor>
void framesOfPhases(const double* first, std::size_t stride, std::size_t channels,
                    const double* interleaved, std::size_t frames, double* peaks)
{
    for (std::size_t at = 0; at < frames; at += framesPerVector) {
        __m256d peak = _mm256_setzero_pd();
        for (std::size_t c = 0; c < channels; ++c) {
            const double* window = first + c * stride + at;
            __m256d largest = _mm256_setzero_pd();
            for (int phase = 0; phase < Factor; phase += phasesPerPass)
                largest = foldPhases<Factor>(window, interleaved, phase, largest);
            peak = _mm256_max_pd(largest, peak);
        }
        if (at + framesPerVector <= frames) {
            _mm256_storeu_pd(peaks + at, peak);
        } else {
            double values[framesPerVector];
            _mm256_storeu_pd(values, peak);
            for (std::size_t i = 0; at + i < frames; ++i)
                peaks[at + i] = values[i];
        }
    }
}

}  // namespace

void framesOfFourPhasesAvx2(const double* first, std::size_t stride, std::size_t channels,
                            const double* interleaved, std::size_t, std::size_t frames,
                            double* peaks)
{
    framesOfPhases<4>(first, stride, channels, interleaved, frames, peaks);
}

void framesOfTwoPhasesAvx2(const double* first, std::size_t stride, std::size_t channels,
                           const double* interleaved, std::size_t, std::size_t frames,
                           double* peaks)
{
    framesOfPhases<2>(first, stride, channels, interleaved, frames, peaks);
}

}  // namespace Corvelane::TruePeakKernels
