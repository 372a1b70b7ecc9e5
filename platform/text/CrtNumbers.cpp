/*
 * Parses integers and doubles from character ranges without consulting the locale. The integer
 * functions share scanInteger, which returns sign, capped magnitude and stopping point, and each
 * then applies its own 32-bit limits. The floating-point functions share scanDouble, which handles
 * white space, sign and the "0x" prefix itself and leaves the digits to std::from_chars. The
 * overloads taking a bare pointer need text that ends in a zero, while those taking a view stop at
 * its end.
 */
#include "platform/text/CrtNumbers.h"

#include <charconv>
#include <cstring>
#include <limits>

namespace platform {

namespace {

// One more than the largest 32-bit value, so a magnitude held here cannot be mistaken for a valid
// result.
constexpr std::uint64_t beyond32Bits = std::uint64_t(1) << 32;

bool isCrtSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

int digitValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'Z')
        return c - 'A' + 10;
    // Larger than any base in use (at most 36), so the character ends the number.
    return 99;
}

bool startsHexPrefix(const char* p, const char* last)
{
    // A hex digit must follow the prefix. In "0xg" only the "0" is read and the end is left at the
    // "x".
    return last - p >= 3 && p[0] == '0' && (p[1] == 'x' || p[1] == 'X') && digitValue(p[2]) < 16;
}

struct IntegerScan {
    bool negative = false;
    std::uint64_t magnitude = 0;  // held at 2^32 once it is past 32 bits
    const char* end = nullptr;    // first byte not read; the text's start when no digit was read
};

IntegerScan scanInteger(const char* text, const char* last, int base)
{
    IntegerScan scan;
    scan.end = text;
    const char* p = text;
    while (p < last && isCrtSpace(*p))
        ++p;
    if (p < last && (*p == '+' || *p == '-'))
        scan.negative = *p++ == '-';
    if ((base == 0 || base == 16) && startsHexPrefix(p, last)) {
        base = 16;
        p += 2;
    } else if (base == 0) {
        // The leading "0" is not skipped: it counts as an octal digit, so a lone "0" is still a
        // number.
        base = (p < last && *p == '0') ? 8 : 10;
    }
    const char* digits = p;
    for (; p < last && digitValue(*p) < base; ++p) {
        // Below 2^32, one more step in base 36 fits easily in 64 bits. Past the cap the digits are
        // still consumed, so the end lies behind the whole number.
        if (scan.magnitude < beyond32Bits)
            scan.magnitude = std::min(scan.magnitude * base + digitValue(*p), beyond32Bits);
    }
    // Without digits the end stays at the very start, before any white space or sign.
    if (p != digits)
        scan.end = p;
    return scan;
}

// For a subject that std::from_chars found out of range: true when it is too large, false when
// too small. The decimal (or, for hex, binary) order of its first significant digit decides.
bool overflows(const char* subject, const char* last, bool hex)
{
    // A hex digit counts four binary places because a "p" exponent is a power of two. "1e400"
    // gives 1 + 400, too large; "0.001e-400" gives -3 - 400, too small.
    const int digitBits = hex ? 4 : 1;
    const int base = hex ? 16 : 10;
    long order = 0;
    bool seenPoint = false;
    bool seenSignificant = false;
    const char* p = subject;
    for (; p < last; ++p) {
        if (*p == '.') {
            seenPoint = true;
            continue;
        }
        // In hex an "e" is a digit and only "p" stops the loop; in decimal "e" stops it.
        if (digitValue(*p) >= base)
            break;
        if (!seenSignificant && digitValue(*p) == 0) {
            if (seenPoint)
                order -= digitBits;
            continue;
        }
        if (!seenSignificant && seenPoint)
            order -= digitBits;
        seenSignificant = true;
        if (!seenPoint)
            order += digitBits;
    }
    long exponent = 0;
    if (p < last && (*p == 'e' || *p == 'E' || *p == 'p' || *p == 'P')) {
        ++p;
        const bool negative = p < last && *p == '-';
        if (p < last && (*p == '+' || *p == '-'))
            ++p;
        // The cap keeps a long row of exponent digits from overflowing.
        for (; p < last && *p >= '0' && *p <= '9'; ++p)
            exponent = std::min(exponent * 10 + (*p - '0'), 1000000000L);
        if (negative)
            exponent = -exponent;
    }
    return order + exponent > 0;
}

double scanDouble(const char* text, const char* last, const char** end)
{
    const char* p = text;
    while (p < last && isCrtSpace(*p))
        ++p;
    bool negative = false;
    if (p < last && (*p == '+' || *p == '-'))
        negative = *p++ == '-';
    *end = text;
    if (p < last && (*p == '+' || *p == '-'))
        return 0.0;  // from_chars would take a second sign

    const bool hex = last - p >= 2 && p[0] == '0' && (p[1] == 'x' || p[1] == 'X');
    // from_chars does not accept the "0x" prefix, so it starts behind it.
    const char* subject = hex ? p + 2 : p;
    double value = 0.0;
    auto [next, error] = std::from_chars(subject, last, value,
                                         hex ? std::chars_format::hex : std::chars_format::general);
    if (hex && error == std::errc::invalid_argument) {
        // "0x" without hex digits: the number is the "0" in front of it.
        *end = p + 1;
        return negative ? -0.0 : 0.0;
    }
    if (error == std::errc::invalid_argument)
        return 0.0;
    // from_chars reports both directions with one error, so the digits are examined to choose
    // infinity or zero.
    if (error == std::errc::result_out_of_range)
        value = overflows(subject, next, hex) ? std::numeric_limits<double>::infinity() : 0.0;
    *end = next;
    // Negating also gives the signed zero: "-1e-400" becomes -0.0.
    return negative ? -value : value;
}

}  // namespace

std::int32_t crtAtoi32(std::string_view text)
{
    const IntegerScan scan = scanInteger(text.data(), text.data() + text.size(), 10);
    // Magnitude 2^31 is caught here too, since as an int32 it could not be negated; "-2147483648"
    // still gives its exact value.
    if (scan.negative)
        return scan.magnitude >= (std::uint64_t(1) << 31) ? std::numeric_limits<std::int32_t>::min()
                                                          : -static_cast<std::int32_t>(scan.magnitude);
    return scan.magnitude > std::uint64_t(std::numeric_limits<std::int32_t>::max())
               ? std::numeric_limits<std::int32_t>::max()
               : static_cast<std::int32_t>(scan.magnitude);
}

std::int32_t crtAtoi32(const char* text)
{
    return crtAtoi32(std::string_view(text));
}

std::uint32_t crtStrtoul32(const char* text, const char** end, int base)
{
    // Set first, so a refused base also leaves the end at the start of the text.
    if (end)
        *end = text;
    if (base != 0 && (base < 2 || base > 36))
        return 0;
    const IntegerScan scan = scanInteger(text, text + std::strlen(text), base);
    if (end)
        *end = scan.end;
    // Saturation comes before the sign: "-1" wraps to 0xFFFFFFFF, and "-4294967296" gives the same
    // value by saturating.
    if (scan.magnitude >= beyond32Bits)
        return std::numeric_limits<std::uint32_t>::max();
    const auto value = static_cast<std::uint32_t>(scan.magnitude);
    return scan.negative ? static_cast<std::uint32_t>(0u - value) : value;
}

double crtStrtod(const char* text, const char** end)
{
    // scanDouble writes its end unconditionally, so a local receives it and the caller's pointer
    // may be null.
    const char* stop = text;
    const double value = scanDouble(text, text + std::strlen(text), &stop);
    if (end)
        *end = stop;
    return value;
}

double crtAtof(std::string_view text)
{
    const char* stop = nullptr;
    return scanDouble(text.data(), text.data() + text.size(), &stop);
}

double crtAtof(const char* text)
{
    return crtAtof(std::string_view(text));
}

}  // namespace platform
