/*
 * Gives the shared loop a second entry point, which kernel() hands out only after finding AVX2
 * support.
 */
#include "media/export/detail/SdrKernelsBody.h"

namespace CorvelaneVideo::SdrKernels {

int convertAvx2(const Coefficients& k, const std::uint8_t* y, const std::uint8_t* cb,
                const std::uint8_t* cr, int count, std::uint32_t* out, std::uint8_t* near)
{
    return convertBody(k, y, cb, cr, count, out, near);
}

}  // namespace CorvelaneVideo::SdrKernels
