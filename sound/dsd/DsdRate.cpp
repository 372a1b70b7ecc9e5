/*
 * Divides a family's highest PCM rate by the policy and accepts the result only if each output
 * frame takes a whole number of DSD bytes.
 */
#include "sound/dsd/DsdRate.h"

namespace Corvelane {
namespace {

constexpr std::uint32_t highestRate44 = 176400;
constexpr std::uint32_t highestRate48 = 192000;

}  // namespace

bool isDsd44Family(std::uint32_t dsdRate)
{
    return dsdRate % 44100 == 0;
}

std::uint32_t dsdPcmRate(std::uint32_t dsdRate, std::uint32_t policy44, std::uint32_t policy48)
{
    const bool family44 = isDsd44Family(dsdRate);
    const std::uint32_t policy = family44 ? policy44 : policy48;
    const std::uint32_t rate = policy == 0 ? 0 : (family44 ? highestRate44 : highestRate48) / policy;
    // 2822400 with a policy of 4 gives 44100, a ratio of 64 or 8 bytes per frame.
    if (dsdRate == 0 || dsdRate % 16 != 0 || rate == 0 || dsdRate % rate != 0 || (dsdRate / rate) % 8 != 0)
        return 0;
    return rate;
}

std::string dsdRateName(std::uint32_t dsdRate)
{
    return "DSD" + std::to_string(isDsd44Family(dsdRate) ? dsdRate / 44100 : dsdRate / 48000);
}

}  // namespace Corvelane
