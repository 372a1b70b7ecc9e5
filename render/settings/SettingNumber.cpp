/*
 * Turns numbers into setting text and back, and cuts a settings text into keys and values. Writing
 * uses a stream tied to the classic locale and reading uses from_chars, which knows no locale, so
 * the two agree. The line splitter passes views into the caller's text, valid only while that text
 * lives.
 */
#include "render/settings/SettingNumber.h"

#include <charconv>
#include <cmath>
#include <locale>
#include <sstream>

namespace CorvelaneVideo {

namespace {

bool isCSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

}  // namespace

std::string formatSettingNumber(double value)
{
    std::ostringstream out;
    // A new stream takes the global locale, which might write 1.1 as "1,1"; the reader would
    // refuse that.
    out.imbue(std::locale::classic());
    out.precision(9);
    out << value;
    return out.str();
}

bool readSettingNumber(std::string_view text, double& value)
{
    std::size_t at = 0;
    while (at < text.size() && isCSpace(text[at]))
        ++at;
    // from_chars takes neither a "+" nor the "0x" of strtod's hexadecimal form, so read the sign
    // and the prefix here.
    bool negative = false;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
        negative = text[at] == '-';
        ++at;
    }
    std::chars_format format = std::chars_format::general;
    if (text.size() - at > 2 && text[at] == '0' && (text[at + 1] == 'x' || text[at + 1] == 'X')) {
        format = std::chars_format::hex;
        at += 2;
    }
    // from_chars takes a minus itself, so without this "--5" would be read as 5.
    if (at >= text.size() || text[at] == '+' || text[at] == '-')
        return false;
    const char* first = text.data() + at;
    const char* last = text.data() + text.size();
    double parsed = 0.0;
    const auto [end, error] = std::from_chars(first, last, parsed, format);
    // "1.5x" stops before the x and is refused; "inf" and "nan" parse but are not finite.
    if (error != std::errc() || end != last || !std::isfinite(parsed))
        return false;
    value = negative ? -parsed : parsed;
    return true;
}

void forEachSettingLine(std::string_view text,
                        const std::function<void(std::string_view key, std::string_view value)>& accept)
{
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        const std::string_view line = text.substr(0, end);
        // Without the npos case, end + 1 would wrap to 0 and the loop would never end.
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        const std::size_t equals = line.find('=');
        if (equals == std::string_view::npos || equals == 0)
            continue;
        accept(line.substr(0, equals), line.substr(equals + 1));
    }
}

}  // namespace CorvelaneVideo
