/*
 * Passes numbers in subtitle text on to the platform's C-library-style conversions.
 */
#include "media/subtitles/detail/SubtitleCrtNumbers.h"

#include "platform/text/CrtNumbers.h"

#include <string>

namespace CorvelaneVideo::detail {

std::int32_t crtInt(std::string_view text)
{
    return platform::crtAtoi32(text);
}

std::uint32_t crtUnsigned(std::string_view text, int base)
{
    // A string_view need not end in a zero byte, which the C-string call requires.
    const std::string terminated(text);
    return platform::crtStrtoul32(terminated.c_str(), nullptr, base);
}

double crtDouble(std::string_view text)
{
    return platform::crtAtof(text);
}

}  // namespace CorvelaneVideo::detail
