/*
 * Reads CUE times into a count of CD frames and converts such counts to sample frames. The parser
 * walks one pointer through the text; each reading step skips white space and moves the pointer
 * past what it took, and the first step that fails gives up the whole time.
 */
#include "sound/cue/CueTime.h"

#include <charconv>
#include <limits>

namespace Corvelane {
namespace {

bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

void skipSpace(const char*& at, const char* end)
{
    while (at != end && isSpace(*at))
        ++at;
}

// Stream extraction of a 32-bit integer: white space, an optional sign, digits; a value out of
// range is a failed read.
bool readInt(const char*& at, const char* end, std::int32_t& value)
{
    skipSpace(at, end);
    const char* digits = at;
    bool negative = false;
    if (digits != end && (*digits == '+' || *digits == '-')) {
        negative = *digits == '-';
        ++digits;
    }
    // from_chars accepts a minus itself, so without this check "--5" would pass as 5.
    if (digits == end || *digits < '0' || *digits > '9')
        return false;
    std::int64_t magnitude = 0;
    const auto [next, error] = std::from_chars(digits, end, magnitude);
    if (error != std::errc())
        return false;
    // The magnitude is never negative here, so negating it cannot overflow.
    const std::int64_t signedValue = negative ? -magnitude : magnitude;
    if (signedValue < std::numeric_limits<std::int32_t>::min()
        || signedValue > std::numeric_limits<std::int32_t>::max())
        return false;
    value = static_cast<std::int32_t>(signedValue);
    at = next;
    return true;
}

bool readColon(const char*& at, const char* end)
{
    skipSpace(at, end);
    if (at == end || *at != ':')
        return false;
    ++at;
    return true;
}

}  // namespace

CueTime parseCueTime(const std::string& text)
{
    const char* at = text.data();
    const char* end = at + text.size();
    std::int32_t minutes = 0;
    std::int32_t seconds = 0;
    std::int32_t frames = 0;
    if (!readInt(at, end, minutes) || !readColon(at, end) || !readInt(at, end, seconds)
        || !readColon(at, end) || !readInt(at, end, frames))
        return {};
    if (minutes < 0 || seconds < 0 || seconds > 59 || frames < 0 || frames >= cdFramesPerSecond)
        return {};
    // "03:25:40" gives 3 * 60 * 75 + 25 * 75 + 40 = 15415. Minutes are widened first because the
    // largest 32-bit count would overflow the product.
    return {std::int64_t{minutes} * 60 * cdFramesPerSecond + std::int64_t{seconds} * cdFramesPerSecond + frames,
            true};
}

std::uint64_t cueFramesToSamples(std::uint64_t cdFrames, std::uint32_t sampleRate)
{
    if (static_cast<std::int64_t>(cdFrames) <= 0)
        return 0;
    // Adding 37, half of 75 rounded down, makes the division round to nearest: 1 CD frame at 32000
    // Hz is 426.67 and gives 32037 / 75 = 427. The product can need 95 bits, hence the 128-bit
    // type.
    const unsigned __int128 samples =
        (static_cast<unsigned __int128>(cdFrames) * sampleRate + 37) / cdFramesPerSecond;
    if (samples > std::numeric_limits<std::uint64_t>::max())
        return std::numeric_limits<std::uint64_t>::max();
    return static_cast<std::uint64_t>(samples);
}

}  // namespace Corvelane
