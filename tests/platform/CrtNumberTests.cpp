/*
 * Checks the platform layer's number parsers, which follow the Windows C runtime, against tables
 * of input texts. Each row gives the expected value and, for strtoul and strtod, how many
 * characters the parser must consume; one parameterised test body per parser runs its rows.
 * Integer results are held to 32 bits, whatever the width of long on the host. A separate test
 * covers the string_view forms, whose input need not end in a zero byte.
 */
#include "platform/text/CrtNumbers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

struct AtoiCase {
    const char* text;
    std::int32_t expected;
};

// GoogleTest finds this overload by argument type and shows the text for a failing row; without it
// the row would print as raw bytes.
void PrintTo(const AtoiCase& c, std::ostream* out) { *out << '"' << c.text << '"'; }

class CrtAtoi : public ::testing::TestWithParam<AtoiCase> {};

TEST_P(CrtAtoi, SaturatesAtThirtyTwoBits)
{
    EXPECT_EQ(platform::crtAtoi32(GetParam().text), GetParam().expected) << GetParam().text;
}

constexpr std::int32_t int32Max = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t int32Min = std::numeric_limits<std::int32_t>::min();

// The pairs around the limits show saturation instead of wrapping: 2147483648 gives the maximum
// and -2147483649 the minimum. One sign must stand directly before the digits, so "- 5" and "+-5"
// give 0, and "0x10" stops at the x after reading 0.
INSTANTIATE_TEST_SUITE_P(
    Crt, CrtAtoi,
    ::testing::Values(AtoiCase{"42", 42}, AtoiCase{"  \t\n42abc", 42}, AtoiCase{"+7", 7},
                      AtoiCase{"-5", -5}, AtoiCase{"2147483647", int32Max},
                      AtoiCase{"2147483648", int32Max}, AtoiCase{"99999999999999999999", int32Max},
                      AtoiCase{"-2147483648", int32Min}, AtoiCase{"-2147483649", int32Min},
                      AtoiCase{"-99999999999999999999", int32Min}, AtoiCase{"", 0},
                      AtoiCase{"abc", 0}, AtoiCase{"- 5", 0}, AtoiCase{"+-5", 0},
                      AtoiCase{"0x10", 0}, AtoiCase{"12.9", 12}));

struct StrtoulCase {
    const char* text;
    int base;
    std::uint32_t expected;
    // Counted from the start of the text, blanks and sign included, so "  +12" consumes 5; 0 means
    // that nothing was converted.
    int consumed;
};

void PrintTo(const StrtoulCase& c, std::ostream* out) { *out << '"' << c.text << "\" base " << c.base; }

class CrtStrtoul : public ::testing::TestWithParam<StrtoulCase> {};

TEST_P(CrtStrtoul, ParsesLikeTheWindowsRuntime)
{
    const StrtoulCase& c = GetParam();
    const char* end = nullptr;
    EXPECT_EQ(platform::crtStrtoul32(c.text, &end, c.base), c.expected) << c.text;
    EXPECT_EQ(end - c.text, c.consumed) << c.text;
}

// A minus sign negates modulo 2^32, so "-2" gives 0xFFFFFFFE, but a magnitude that overflows stays
// at the maximum whatever its sign. "0x" without a hex digit consumes only the zero. Base 0 reads
// "010" as octal 8, base 36 reads "zz" as 35 * 36 + 35 = 1295, and base 37 is refused with nothing
// consumed.
INSTANTIATE_TEST_SUITE_P(
    Crt, CrtStrtoul,
    ::testing::Values(StrtoulCase{"ff", 16, 255, 2}, StrtoulCase{"00FFFFFF", 16, 0xFFFFFF, 8},
                      StrtoulCase{"0x1F", 0, 31, 4}, StrtoulCase{"0x1F", 16, 31, 4},
                      StrtoulCase{"0x", 16, 0, 1}, StrtoulCase{"0xg", 0, 0, 1},
                      StrtoulCase{"010", 0, 8, 3}, StrtoulCase{"16777215", 10, 16777215, 8},
                      StrtoulCase{"4294967295", 10, 0xFFFFFFFF, 10},
                      StrtoulCase{"4294967296", 10, 0xFFFFFFFF, 10},
                      StrtoulCase{"1FFFFFFFF", 16, 0xFFFFFFFF, 9},
                      StrtoulCase{"-1", 10, 0xFFFFFFFF, 2}, StrtoulCase{"-2", 10, 0xFFFFFFFE, 2},
                      StrtoulCase{"-4294967296", 10, 0xFFFFFFFF, 11},
                      StrtoulCase{"  +12", 10, 12, 5}, StrtoulCase{"zz", 36, 1295, 2},
                      StrtoulCase{"12", 37, 0, 0}, StrtoulCase{"white", 10, 0, 0},
                      StrtoulCase{"", 16, 0, 0}));

struct StrtodCase {
    const char* text;
    double expected;
    int consumed;
};

void PrintTo(const StrtodCase& c, std::ostream* out) { *out << '"' << c.text << '"'; }

class CrtStrtod : public ::testing::TestWithParam<StrtodCase> {};

TEST_P(CrtStrtod, ParsesTheCLocaleFormWhateverTheProcessLocale)
{
    const StrtodCase& c = GetParam();
    const char* end = nullptr;
    const double value = platform::crtStrtod(c.text, &end);
    // NaN compares unequal even to itself, so it needs its own check.
    if (std::isnan(c.expected))
        EXPECT_TRUE(std::isnan(value)) << c.text;
    else
        EXPECT_EQ(value, c.expected) << c.text;
    // Equality treats -0.0 and 0.0 as the same, so only this line tests the sign of "-0" and
    // "-1e-400".
    EXPECT_EQ(std::signbit(value), std::signbit(c.expected)) << c.text;
    EXPECT_EQ(end - c.text, c.consumed) << c.text;
    if (!std::isnan(c.expected)) {
        EXPECT_EQ(platform::crtAtof(c.text), c.expected) << c.text;
    }
}

constexpr double inf = std::numeric_limits<double>::infinity();
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

// An exponent without digits is given back, so "1e+" consumes just the 1. Range is judged on the
// whole number: "100000e304" is 1e309 and becomes infinity, and "0.000001e-320" is 1e-326 and
// becomes 0, though 1e304 and 1e-320 alone would fit a double. In hex, "0x1p3" is 1 * 2^3 and
// "0x.8" is 8/16.
INSTANTIATE_TEST_SUITE_P(
    Crt, CrtStrtod,
    ::testing::Values(StrtodCase{"23.976", 23.976, 6}, StrtodCase{"  -0.5x", -0.5, 6},
                      StrtodCase{"+1e3", 1000.0, 4}, StrtodCase{".5", 0.5, 2},
                      StrtodCase{"5.", 5.0, 2}, StrtodCase{"1e", 1.0, 1}, StrtodCase{"1e+", 1.0, 1},
                      StrtodCase{"1,5", 1.0, 1}, StrtodCase{"0x1p3", 8.0, 5},
                      StrtodCase{"0x.8", 0.5, 4}, StrtodCase{"0x", 0.0, 1},
                      StrtodCase{"-0", -0.0, 2}, StrtodCase{"inf", inf, 3},
                      StrtodCase{"-Infinity", -inf, 9}, StrtodCase{"nan", nan, 3},
                      StrtodCase{"nan(1)", nan, 6}, StrtodCase{"1e400", inf, 5},
                      StrtodCase{"-1e400", -inf, 6}, StrtodCase{"1e-400", 0.0, 6},
                      StrtodCase{"-1e-400", -0.0, 7}, StrtodCase{"0.000001e-320", 0.0, 13},
                      StrtodCase{"100000e304", inf, 10}, StrtodCase{"0x1p99999", inf, 9},
                      StrtodCase{"+-1", 0.0, 0}, StrtodCase{"abc", 0.0, 0},
                      StrtodCase{"", 0.0, 0}));

// Both views end inside a longer text. Reading on past the view would give 12345 instead of 12,
// and 2500 instead of 2.5.
TEST(CrtNumbers, StringViewFormsStopAtTheViewEnd)
{
    const std::string text = "12345";
    EXPECT_EQ(platform::crtAtoi32(std::string_view(text).substr(0, 2)), 12);
    EXPECT_EQ(platform::crtAtof(std::string_view("2.5e3", 3)), 2.5);
}

}  // namespace
