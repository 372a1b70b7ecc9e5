/*
 * Brings the bytes of a subtitle file to UTF-8 and offers the small text operations the parsers
 * build on. Decoding tries the byte order marks first, then the UTF-8 check, and ends with
 * Windows-1251, which accepts whatever bytes are left. UTF-16 and Windows-1251 both produce their
 * output through appendUtf8, one code point at a time. The splitting and trimming helpers keep no
 * state between calls.
 */
#include "media/subtitles/SubtitleText.h"

#include "media/subtitles/detail/Cp1251.h"
#include "media/subtitles/detail/SubtitleLines.h"

namespace CorvelaneVideo {

namespace {

bool startsWith(const std::vector<char>& bytes, std::initializer_list<unsigned char> prefix)
{
    if (bytes.size() < prefix.size())
        return false;
    std::size_t i = 0;
    for (unsigned char b : prefix) {
        // Through unsigned char, because where char is signed the byte 0xEF would be negative and
        // differ from the prefix value.
        if (static_cast<unsigned char>(bytes[i++]) != b)
            return false;
    }
    return true;
}

std::string decodeUtf16(const std::vector<char>& bytes, bool bigEndian)
{
    auto unitAt = [&](std::size_t i) -> std::uint32_t {
        auto a = static_cast<unsigned char>(bytes[i]);
        auto b = static_cast<unsigned char>(bytes[i + 1]);
        return bigEndian ? (a << 8) | b : (b << 8) | a;
    };
    std::string out;
    // A two-byte unit becomes at most three UTF-8 bytes and a four-byte pair becomes four, so half
    // as much again is enough.
    out.reserve(bytes.size() + bytes.size() / 2);
    // Starts after the two-byte mark; an odd byte at the end is left out by the loop's condition.
    std::size_t i = 2;
    while (i + 1 < bytes.size()) {
        std::uint32_t unit = unitAt(i);
        i += 2;
        if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < bytes.size()) {
            std::uint32_t low = unitAt(i);
            if (low >= 0xDC00 && low <= 0xDFFF) {
                i += 2;
                // A surrogate pair is one code point: D83D DE00 gives 0x10000 + (0x3D << 10) +
                // 0x200 = 0x1F600.
                appendUtf8(out, 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00));
                continue;
            }
        }
        appendUtf8(out, unit);
    }
    return out;
}

// Only the lead bytes' shape and the continuation bytes are checked: overlong forms,
// surrogates and values above U+10FFFF pass, as the files we read need no more.
bool isValidUtf8(const std::vector<char>& bytes)
{
    std::size_t i = 0;
    const std::size_t n = bytes.size();
    while (i < n) {
        auto lead = static_cast<unsigned char>(bytes[i++]);
        std::size_t follow = 0;
        if (lead < 0x80)
            continue;
        if (lead >= 0xC0 && lead <= 0xDF)
            follow = 1;
        else if (lead >= 0xE0 && lead <= 0xEF)
            follow = 2;
        else if (lead >= 0xF0 && lead <= 0xF7)
            follow = 3;
        else
            return false;
        // i is at most n here, so the subtraction cannot wrap; a sequence cut off by the end of
        // the file makes the text invalid.
        if (n - i < follow)
            return false;
        for (std::size_t k = 0; k < follow; ++k) {
            if ((static_cast<unsigned char>(bytes[i++]) & 0xC0) != 0x80)
                return false;
        }
    }
    return true;
}

std::string decodeCp1251(const std::vector<char>& bytes)
{
    std::string out;
    // Cyrillic letters take two UTF-8 bytes; punctuation that takes three may make the string
    // grow.
    out.reserve(bytes.size() * 2);
    for (char c : bytes)
        appendUtf8(out, detail::subtitleCp1251CodePoint(static_cast<unsigned char>(c)));
    return out;
}

}  // namespace

std::string decodeSubtitleBytes(const std::vector<char>& bytes)
{
    // The marks come before the validity check: EF BB BF is itself valid UTF-8, so a later test
    // would leave it at the front of the text.
    if (startsWith(bytes, {0xEF, 0xBB, 0xBF}))
        return std::string(bytes.begin() + 3, bytes.end());
    if (startsWith(bytes, {0xFF, 0xFE}))
        return decodeUtf16(bytes, false);
    if (startsWith(bytes, {0xFE, 0xFF}))
        return decodeUtf16(bytes, true);
    // Has to precede Windows-1251, which would turn valid UTF-8 into wrong letters without
    // failing. Plain ASCII and an empty file end here.
    if (isValidUtf8(bytes))
        return std::string(bytes.begin(), bytes.end());
    return decodeCp1251(bytes);
}

// The lead byte carries the length and the top bits, each further byte six more bits: U+0416 gives
// D0 96, U+20AC gives E2 82 AC.
void appendUtf8(std::string& out, std::uint32_t cp)
{
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp <= 0x7FF) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp <= 0xFFFF) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | ((cp >> 18) & 0x07));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

std::vector<std::string> splitLines(const std::string& text)
{
    std::vector<std::string> lines;
    detail::SubtitleLines walker{std::string_view(text)};
    auto pos = walker.begin();
    std::string_view line;
    // The views are copied into strings, so the result does not depend on the text staying alive.
    while (walker.read(pos, line))
        lines.emplace_back(line);
    return lines;
}

// The result points into the caller's text and is valid only as long as that is.
std::string_view trimView(std::string_view text)
{
    std::size_t end = text.find_last_not_of("\r\n \t");
    if (end == std::string_view::npos)
        return {};
    text = text.substr(0, end + 1);
    std::size_t begin = text.find_first_not_of(" \t");
    return begin == std::string_view::npos ? std::string_view{} : text.substr(begin);
}

std::string trimText(std::string text)
{
    return std::string(trimView(text));
}

// The last field takes the rest with its commas and blanks, as dialogue text needs: "a, b, c,d"
// with a count of 3 gives "a", "b" and " c,d". With too few commas the result is shorter than the
// count, so callers must check its size.
std::vector<std::string> splitAssFields(const std::string& line, std::size_t count)
{
    if (count < 2)
        return {line};
    std::vector<std::string> fields;
    std::string_view rest = line;
    while (fields.size() + 1 < count) {
        std::size_t comma = rest.find(',');
        if (comma == std::string_view::npos)
            break;
        fields.emplace_back(trimView(rest.substr(0, comma)));
        rest.remove_prefix(comma + 1);
    }
    fields.emplace_back(rest);
    return fields;
}

std::string joinAssLines(const std::vector<std::string>& lines)
{
    std::string joined;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        // Empty lines keep their separators: "a", "" and "b" give "a\N\Nb".
        if (i > 0)
            joined += "\\N";
        joined += lines[i];
    }
    return joined;
}

// Bytes from 0x80 up stay as they are, so UTF-8 text remains intact and offsets into the result
// match the input.
std::string asciiLower(std::string text)
{
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return text;
}

}  // namespace CorvelaneVideo
