/*
 * Formats through std::to_chars, which ignores the locale, after answering values that are not
 * finite.
 */
#include "sound/log/FixedText.h"

#include <charconv>
#include <cmath>

namespace Corvelane {

std::string fixedText(double value, int decimals, bool withSign)
{
    if (!std::isfinite(value))
        return std::isnan(value) ? "nan" : value > 0 ? "inf" : "-inf";
    char digits[64];
    const auto result = std::to_chars(digits, digits + sizeof digits, value, std::chars_format::fixed, decimals);
    // std::to_chars writes no terminator, so result.ptr marks the end of the text.
    std::string text(digits, result.ptr);
    if (withSign && text.front() != '-')
        text.insert(text.begin(), '+');
    return text;
}

}  // namespace Corvelane
