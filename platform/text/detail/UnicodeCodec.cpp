/*
 * Converts between UTF-8 and UTF-16 through single code points: the whole-text functions feed what
 * a decoder returns to an appender, while the decoder moves the index on. Ill-formed input does
 * not stop a conversion; it yields the replacement character and clears the valid flag. The flag
 * is not set to true here, so the caller must start it at true. The appenders do not check their
 * argument.
 */
#include "platform/text/detail/UnicodeCodec.h"

#include "platform/text/Unicode.h"

namespace platform::detail {

namespace {

struct LeadByte {
    int continuations;       // bytes that must follow
    char32_t bits;           // payload of the lead byte
    int firstLow;            // allowed range of the first continuation byte, which excludes
    int firstHigh;           // overlong forms, surrogates and values past U+10FFFF
};

bool leadByte(unsigned char byte, LeadByte& lead)
{
    // C0 and C1 could only begin overlong forms, and F5 and up would pass U+10FFFF, so both are
    // refused along with stray continuation bytes. After E0 the next byte starts at A0, since
    // lower ones would encode values below U+0800; after ED it stops at 9F, since ED A0 would
    // begin the surrogates.
    if (byte >= 0xC2 && byte <= 0xDF)
        lead = {1, char32_t(byte & 0x1F), 0x80, 0xBF};
    else if (byte >= 0xE0 && byte <= 0xEF)
        lead = {2, char32_t(byte & 0x0F), byte == 0xE0 ? 0xA0 : 0x80, byte == 0xED ? 0x9F : 0xBF};
    else if (byte >= 0xF0 && byte <= 0xF4)
        lead = {3, char32_t(byte & 0x07), byte == 0xF0 ? 0x90 : 0x80, byte == 0xF4 ? 0x8F : 0xBF};
    else
        return false;
    return true;
}

bool isHighSurrogate(char32_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool isLowSurrogate(char32_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

}  // namespace

// INDEX must be inside TEXT on entry. For E2 82 AC the lead gives 2, the next byte makes it 0x82
// and the last 0x20AC.
char32_t decodeUtf8(std::string_view text, std::size_t& index, bool& valid)
{
    const auto first = static_cast<unsigned char>(text[index]);
    if (first < 0x80) {
        ++index;
        return first;
    }
    LeadByte lead{};
    if (!leadByte(first, lead)) {
        ++index;
        valid = false;
        return replacementCharacter;
    }
    char32_t codePoint = lead.bits;
    std::size_t next = index + 1;
    int low = lead.firstLow;
    int high = lead.firstHigh;
    for (int k = 0; k < lead.continuations; ++k) {
        if (next >= text.size() || static_cast<unsigned char>(text[next]) < low ||
            static_cast<unsigned char>(text[next]) > high) {
            // The offending byte is not consumed, as it may start a character itself: E2 82 41
            // gives U+FFFD and then "A".
            index = next;  // the maximal subpart ends before the offending byte
            valid = false;
            return replacementCharacter;
        }
        codePoint = (codePoint << 6) | (static_cast<unsigned char>(text[next]) & 0x3F);
        ++next;
        // Only the first continuation byte has a narrowed range.
        low = 0x80;
        high = 0xBF;
    }
    index = next;
    return codePoint;
}

char32_t decodeUtf16(std::u16string_view text, std::size_t& index, bool& valid)
{
    const char32_t unit = text[index++];
    // A high surrogate at the end of the text, or before anything but a low one, consumes one
    // unit, so the next unit is decoded on its own.
    if (isHighSurrogate(unit) && index < text.size() && isLowSurrogate(text[index])) {
        const char32_t low = text[index++];
        // D83D DE00 gives 0x10000 + 0xF400 + 0x200 = U+1F600.
        return 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
    }
    if (isHighSurrogate(unit) || isLowSurrogate(unit)) {
        valid = false;
        return replacementCharacter;
    }
    return unit;
}

char32_t sanitizeCodePoint(char32_t value, bool& valid)
{
    if (value > 0x10FFFF || isHighSurrogate(value) || isLowSurrogate(value)) {
        valid = false;
        return replacementCharacter;
    }
    return value;
}

void appendUtf8(std::string& out, char32_t c)
{
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

void appendUtf16(std::u16string& out, char32_t c)
{
    if (c < 0x10000) {
        out += static_cast<char16_t>(c);
    } else {
        // The reverse of decodeUtf16: U+1F600 leaves 0xF600, whose upper bits 0x3D give D83D and
        // lower ten bits 0x200 give DE00.
        c -= 0x10000;
        out += static_cast<char16_t>(0xD800 + (c >> 10));
        out += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
    }
}

std::u16string utf8ToUtf16(std::string_view text, bool& valid)
{
    std::u16string out;
    // Enough for any input, as no byte yields more than one UTF-16 unit.
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();)
        appendUtf16(out, decodeUtf8(text, i, valid));
    return out;
}

std::string utf16ToUtf8(std::u16string_view text, bool& valid)
{
    std::string out;
    // Only a lower bound: one unit can take three bytes, so the string may still grow.
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();)
        appendUtf8(out, decodeUtf16(text, i, valid));
    return out;
}

}  // namespace platform::detail
