/*
 * Clamps a run of bytes 32 at a time with unsigned AVX2 minimum and maximum, then hands the rest
 * to the plain clamp, so any count works.
 */
#include "tools/nv12/ClampKernels.h"

#include <immintrin.h>

namespace CorvelaneVideo::ClampKernels {

void clampAvx2(const std::uint8_t* in, std::uint8_t* out, std::size_t count, std::uint8_t low, std::uint8_t high)
{
    const __m256i lowest = _mm256_set1_epi8(static_cast<char>(low));
    const __m256i highest = _mm256_set1_epi8(static_cast<char>(high));
    const auto clamped = [&](std::size_t at) {
        const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + at));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + at), _mm256_min_epu8(_mm256_max_epu8(v, lowest), highest));
    };
    std::size_t i = 0;
    // Four vectors a step keep the loads ahead of the stores.
    for (; i + 128 <= count; i += 128) {
        clamped(i);
        clamped(i + 32);
        clamped(i + 64);
        clamped(i + 96);
    }
    for (; i + 32 <= count; i += 32)
        clamped(i);
    // Fewer than 32 bytes are left: a run of 200 takes one step of 128 and two of 32, which leaves
    // 8.
    clamp(in + i, out + i, count - i, low, high);
}

}  // namespace CorvelaneVideo::ClampKernels
