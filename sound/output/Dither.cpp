/*
 * Turns doubles with full scale at -1..1 into signed integer samples. A first pass over the block
 * decides whether noise is needed; a second scales, adds the noise, rounds, clamps and packs each
 * sample into its container. The generator's state stays with the caller between calls, so
 * successive blocks continue one sequence; a null state turns dither off.
 */
#include "sound/output/Dither.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace Corvelane {

double nextDitherNumber(std::uint64_t& state)
{
    // A state of zero stays zero through all three shifts, so the caller must start from a
    // non-zero value.
    state ^= state >> 12;
    state ^= state << 25;
    state ^= state >> 27;
    // The top 53 bits fit a double's significand exactly, so the largest result is 1 - 2^-53.
    return static_cast<double>((state * 0x2545F4914F6CDD1DULL) >> 11) * 0x1.0p-53;
}

namespace {

// Dither only when some value falls between two codes at this width; exact values stay exact.
bool needsDither(const double* samples, std::uint64_t count, double scale, unsigned validBits)
{
    if (validBits > 24)
        return false;
    for (std::uint64_t i = 0; i < count; ++i) {
        double scaled = scale * samples[i];
        if (std::fabs(scaled - std::nearbyint(scaled)) > 1e-6)
            return true;
    }
    return false;
}

void store(void* out, std::uint64_t index, std::int64_t value, unsigned containerBits, unsigned validBits)
{
    auto* bytes = static_cast<std::uint8_t*>(out);
    if (containerBits == 16) {
        auto sample = static_cast<std::int16_t>(value);
        std::memcpy(bytes + index * 2, &sample, 2);
    } else if (containerBits == 24) {
        auto bits = static_cast<std::uint32_t>(value);
        bytes[index * 3] = static_cast<std::uint8_t>(bits);
        bytes[index * 3 + 1] = static_cast<std::uint8_t>(bits >> 8);
        bytes[index * 3 + 2] = static_cast<std::uint8_t>(bits >> 16);
    } else {
        // The valid bits sit at the top of the container: 24 in 32 multiplies by 256, so code 1 is
        // stored as 0x100.
        auto sample = static_cast<std::int32_t>(value * (std::int64_t{1} << (32 - validBits)));
        std::memcpy(bytes + index * 4, &sample, 4);
    }
}

}  // namespace

bool quantizeWithTpdf(const double* samples, std::uint64_t count, void* out, unsigned containerBits,
                      unsigned validBits, std::uint64_t* ditherState, bool* dithered)
{
    if (validBits < 8 || validBits > 32 || validBits > containerBits ||
        (containerBits != 16 && containerBits != 24 && containerBits != 32))
        return false;
    if (dithered)
        *dithered = false;
    const double scale = std::ldexp(1.0, static_cast<int>(validBits) - 1);
    const auto lowest = -(std::int64_t{1} << (validBits - 1));
    const auto highest = (std::int64_t{1} << (validBits - 1)) - 1;
    const bool dither = ditherState && needsDither(samples, count, scale, validBits);
    if (dithered)
        *dithered = dither;
    for (std::uint64_t i = 0; i < count; ++i) {
        double scaled = scale * std::clamp(samples[i], -1.0, 1.0);
        if (dither) {
            double u1 = nextDitherNumber(*ditherState);
            double u2 = nextDitherNumber(*ditherState);
            // Two uniform numbers less 1 give a triangular spread between -1 and +1 code.
            scaled += u1 + u2 - 1.0;
        }
        auto value = static_cast<std::int64_t>(std::round(scaled));
        // At 16 bits +1.0 scales to 32768, one past the highest code, and is stored as 32767.
        store(out, i, std::clamp(value, lowest, highest), containerBits, validBits);
    }
    return true;
}

}  // namespace Corvelane
