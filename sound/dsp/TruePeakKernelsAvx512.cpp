// Compiled with AVX-512 but without FMA or contraction. A vector holds eight consecutive frames
// of one phase's partial sum; every element sees the scalar form's products, partial sums and
// maxima in the scalar form's order, so the results agree to the bit. Only intrinsics here: an
// inline library function compiled with AVX-512 could be the copy the linker keeps for the
// whole program.
#include "sound/dsp/detail/TruePeakKernels.h"

#include <immintrin.h>

namespace Corvelane::TruePeakKernels {

namespace {

constexpr std::size_t windowLength = 33;
constexpr std::size_t framesPerVector = 8;

// The largest |value| over the phases of one channel for eight frames: four partial sums per
// phase over interleaved taps (tap j into sum j mod 4, the last tap into sum 0), added as
// (s0 + s1) + (s2 + s3). max(m, peak) keeps peak where m is not a number, as the scalar
// "peak < m ? m : peak" does.
template <int Factor>
__m512d largestOfPhases(const double* window, const double* interleaved)
{
    __m512d sums[4][Factor];
    for (int lane = 0; lane < 4; ++lane) {
        for (int p = 0; p < Factor; ++p)
            sums[lane][p] = _mm512_setzero_pd();
    }
    std::size_t j = 0;
    for (; j + 4 <= windowLength; j += 4) {
        for (int lane = 0; lane < 4; ++lane) {
            const __m512d samples = _mm512_loadu_pd(window + j + lane);
            const double* taps = interleaved + (j + lane) * Factor;
            for (int p = 0; p < Factor; ++p)
                sums[lane][p] = _mm512_add_pd(sums[lane][p], _mm512_mul_pd(_mm512_set1_pd(taps[p]), samples));
        }
    }
    for (; j < windowLength; ++j) {
        const __m512d samples = _mm512_loadu_pd(window + j);
        const double* taps = interleaved + j * Factor;
        for (int p = 0; p < Factor; ++p)
            sums[0][p] = _mm512_add_pd(sums[0][p], _mm512_mul_pd(_mm512_set1_pd(taps[p]), samples));
    }
    __m512d largest = _mm512_setzero_pd();
    for (int p = 0; p < Factor; ++p) {
        const __m512d total = _mm512_add_pd(_mm512_add_pd(sums[0][p], sums[1][p]),
                                            _mm512_add_pd(sums[2][p], sums[3][p]));
        largest = _mm512_maskz_max_pd(0xFF, _mm512_abs_pd(total), largest);
    }
    return largest;
}

template <int Factor>
void framesOfPhases(const double* first, std::size_t stride, std::size_t channels,
                    const double* interleaved, std::size_t frames, double* peaks)
{
    for (std::size_t at = 0; at < frames; at += framesPerVector) {
        __m512d peak = _mm512_setzero_pd();
        for (std::size_t c = 0; c < channels; ++c)
            peak = _mm512_maskz_max_pd(0xFF, largestOfPhases<Factor>(first + c * stride + at, interleaved), peak);
        if (at + framesPerVector <= frames) {
            _mm512_storeu_pd(peaks + at, peak);
        } else {
            const __mmask8 kept = static_cast<__mmask8>((1u << (frames - at)) - 1);
            _mm512_mask_storeu_pd(peaks + at, kept, peak);
        }
    }
}

}  // namespace

void framesOfFourPhasesAvx512(const double* first, std::size_t stride, std::size_t channels,
                              const double* interleaved, std::size_t, std::size_t frames,
                              double* peaks)
{
    framesOfPhases<4>(first, stride, channels, interleaved, frames, peaks);
}

void framesOfTwoPhasesAvx512(const double* first, std::size_t stride, std::size_t channels,
                             const double* interleaved, std::size_t, std::size_t frames,
                             double* peaks)
{
    framesOfPhases<2>(first, stride, channels, interleaved, frames, peaks);
}

}  // namespace Corvelane::TruePeakKernels
