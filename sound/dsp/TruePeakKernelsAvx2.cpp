// Compiled with AVX2 but without FMA or contraction. Each vector holds what the scalar form
// keeps in separate partial sums, added in the same order, so the results agree to the bit.
// Only intrinsics here: an inline library function compiled with AVX2 could be the copy the
// linker keeps for the whole program.
#include "sound/dsp/detail/TruePeakKernels.h"

#include <immintrin.h>

namespace Corvelane::TruePeakKernels {

namespace {

// The largest |value| of N partial sums in order, as the scalar form's running maximum takes it.
template <int N>
double largestMagnitude(const double (&values)[N])
{
    double peak = 0.0;
    for (int i = 0; i < N; ++i) {
        const double magnitude = __builtin_fabs(values[i]);
        peak = peak < magnitude ? magnitude : peak;
    }
    return peak;
}

// Four lanes of partial sums over interleaved taps; a vector is one lane's four phases. Two
// windows go side by side, so that each addition has another to overlap with.
template <int Windows>
void fourPhases(const double* const* windows, const double* interleaved, std::size_t length,
                double* largest)
{
    __m256d sums[Windows][4];
    for (int w = 0; w < Windows; ++w) {
        for (int lane = 0; lane < 4; ++lane)
            sums[w][lane] = _mm256_setzero_pd();
    }
    std::size_t j = 0;
    for (; j + 4 <= length; j += 4) {
        for (int lane = 0; lane < 4; ++lane) {
            const __m256d taps = _mm256_loadu_pd(interleaved + (j + lane) * 4);
            for (int w = 0; w < Windows; ++w) {
                const __m256d sample = _mm256_broadcast_sd(windows[w] + j + lane);
                sums[w][lane] = _mm256_add_pd(sums[w][lane], _mm256_mul_pd(taps, sample));
            }
        }
    }
    for (; j < length; ++j) {
        const __m256d taps = _mm256_loadu_pd(interleaved + j * 4);
        for (int w = 0; w < Windows; ++w)
            sums[w][0] = _mm256_add_pd(sums[w][0], _mm256_mul_pd(taps, _mm256_broadcast_sd(windows[w] + j)));
    }
    for (int w = 0; w < Windows; ++w) {
        const __m256d total = _mm256_add_pd(_mm256_add_pd(sums[w][0], sums[w][1]),
                                            _mm256_add_pd(sums[w][2], sums[w][3]));
        double values[4];
        _mm256_storeu_pd(values, total);
        largest[w] = largestMagnitude(values);
    }
}

}  // namespace

void largestOfFourPhasesAvx2(const double* first, std::size_t stride, std::size_t count,
                             const double* interleaved, std::size_t length, double* largest)
{
    std::size_t c = 0;
    for (; c + 2 <= count; c += 2) {
        const double* windows[2] = {first + c * stride, first + (c + 1) * stride};
        fourPhases<2>(windows, interleaved, length, largest + c);
    }
    if (c < count) {
        const double* windows[1] = {first + c * stride};
        fourPhases<1>(windows, interleaved, length, largest + c);
    }
}

namespace {

// Two phases: a vector holds lanes 0 and 1 (or 2 and 3), each with its two phases, the layout
// of two consecutive taps' entries.
double twoPhases(const double* window, const double* interleaved, std::size_t length)
{
    __m256d low = _mm256_setzero_pd();   // lanes 0 and 1
    __m256d high = _mm256_setzero_pd();  // lanes 2 and 3
    std::size_t j = 0;
    for (; j + 4 <= length; j += 4) {
        const __m256d samplesLow = _mm256_set_pd(window[j + 1], window[j + 1], window[j], window[j]);
        const __m256d samplesHigh =
            _mm256_set_pd(window[j + 3], window[j + 3], window[j + 2], window[j + 2]);
        low = _mm256_add_pd(low, _mm256_mul_pd(_mm256_loadu_pd(interleaved + j * 2), samplesLow));
        high = _mm256_add_pd(high, _mm256_mul_pd(_mm256_loadu_pd(interleaved + (j + 2) * 2), samplesHigh));
    }
    double lanes[8];
    _mm256_storeu_pd(lanes, low);
    _mm256_storeu_pd(lanes + 4, high);
    // lanes: lane 0 phases 0, 1; lane 1 phases 0, 1; lane 2 ...; lane 3 ...
    for (; j < length; ++j) {
        lanes[0] += interleaved[j * 2] * window[j];
        lanes[1] += interleaved[j * 2 + 1] * window[j];
    }
    const double values[2] = {(lanes[0] + lanes[2]) + (lanes[4] + lanes[6]),
                              (lanes[1] + lanes[3]) + (lanes[5] + lanes[7])};
    return largestMagnitude(values);
}

}  // namespace

void largestOfTwoPhasesAvx2(const double* first, std::size_t stride, std::size_t count,
                            const double* interleaved, std::size_t length, double* largest)
{
    for (std::size_t c = 0; c < count; ++c)
        largest[c] = twoPhases(first + c * stride, interleaved, length);
}

}  // namespace Corvelane::TruePeakKernels
