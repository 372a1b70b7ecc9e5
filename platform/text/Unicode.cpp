/*
 * Converts between the three encodings one code point at a time, using the decoders and encoders
 * of UnicodeCodec. The validity flag those helpers require is dropped by the conversions and is
 * the whole result of the two checks.
 */
#include "platform/text/Unicode.h"

#include "platform/text/detail/UnicodeCodec.h"

namespace platform {

using namespace detail;

std::u16string utf8ToUtf16(std::string_view text)
{
    bool valid = true;
    return detail::utf8ToUtf16(text, valid);
}

std::string utf16ToUtf8(std::u16string_view text)
{
    bool valid = true;
    return detail::utf16ToUtf8(text, valid);
}

std::wstring utf8ToWide(std::string_view text)
{
    std::wstring out;
    out.reserve(text.size());
    bool valid = true;
    // The loop has no step of its own: decodeUtf8 moves i past what it has read.
    for (std::size_t i = 0; i < text.size();)
        out += static_cast<wchar_t>(decodeUtf8(text, i, valid));
    return out;
}

std::string wideToUtf8(std::wstring_view text)
{
    std::string out;
    out.reserve(text.size());
    bool valid = true;
    for (wchar_t c : text)
        appendUtf8(out, sanitizeCodePoint(static_cast<char32_t>(c), valid));
    return out;
}

std::wstring utf16ToWide(std::u16string_view text)
{
    std::wstring out;
    out.reserve(text.size());
    bool valid = true;
    for (std::size_t i = 0; i < text.size();)
        out += static_cast<wchar_t>(decodeUtf16(text, i, valid));
    return out;
}

std::u16string wideToUtf16(std::wstring_view text)
{
    std::u16string out;
    // A lower bound only, as code points above U+FFFF take two units.
    out.reserve(text.size());
    bool valid = true;
    for (wchar_t c : text)
        appendUtf16(out, sanitizeCodePoint(static_cast<char32_t>(c), valid));
    return out;
}

bool isValidUtf8(std::string_view text)
{
    bool valid = true;
    // Stops at the first ill-formed sequence; empty text is valid.
    for (std::size_t i = 0; i < text.size() && valid;)
        decodeUtf8(text, i, valid);
    return valid;
}

bool isValidUtf16(std::u16string_view text)
{
    bool valid = true;
    for (std::size_t i = 0; i < text.size() && valid;)
        decodeUtf16(text, i, valid);
    return valid;
}

}  // namespace platform
