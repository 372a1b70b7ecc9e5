/*
 * Checks the conversions between UTF-8, UTF-16, wide strings and file system paths against literal
 * expected text. A table of byte sequences drives the decoder and its validity check together, and
 * plain tests cover round trips, lone surrogates and a real file with a non-ASCII name. The last
 * test checks the environment instead: that a German number format truly is in force or can be
 * opened, since the locale runs depend on it.
 */
#include "platform/text/Paths.h"
#include "platform/text/Unicode.h"

#include "tests/support/Fixtures.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <fstream>

namespace {

struct Utf8Case {
    const char* name;
    std::string bytes;
    std::u16string expected;
};

void PrintTo(const Utf8Case& c, std::ostream* out) { *out << c.name; }

class TextUtf8Decoding : public ::testing::TestWithParam<Utf8Case> {};

TEST_P(TextUtf8Decoding, ReplacesEachMaximalIllFormedSubpart)
{
    const Utf8Case& c = GetParam();
    EXPECT_EQ(platform::utf8ToUtf16(c.bytes), c.expected);
    // Validity is derived from the expected text, so a row cannot hold a well-formed encoded
    // U+FFFD: it would be valid and yet contain the mark searched for.
    EXPECT_EQ(platform::isValidUtf8(c.bytes), c.expected.find(u'\uFFFD') == std::u16string::npos);
}

// E2 82 is the start of a sequence that could still be completed, so it is one subpart and gives
// one mark; ED cannot be followed by A0, so ED A0 80 gives three. The literals are split before A
// because a hex escape would take that letter in as another digit.
INSTANTIATE_TEST_SUITE_P(
    Text, TextUtf8Decoding,
    ::testing::Values(
        Utf8Case{"ascii", "abc", u"abc"},
        Utf8Case{"twoThreeFourBytes", "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", u"\u00E9\u20AC\U0001F600"},
        Utf8Case{"overlongTwoByte", "\xC0\x80", u"\uFFFD\uFFFD"},
        Utf8Case{"overlongThreeByte", "\xE0\x80\x80", u"\uFFFD\uFFFD\uFFFD"},
        Utf8Case{"encodedSurrogate", "\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},
        Utf8Case{"pastU10FFFF", "\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},
        Utf8Case{"truncatedAtEnd", "a\xE2\x82", u"a\uFFFD"},
        Utf8Case{"truncatedBeforeAscii", "\xE2\x82" "A", u"\uFFFD" "A"},
        Utf8Case{"loneContinuation", "\x80x", u"\uFFFDx"},
        Utf8Case{"invalidLead", "\xFF\xFE", u"\uFFFD\uFFFD"},
        Utf8Case{"cyrillicAsLatin", "\xC3\x41", u"\uFFFD" "A"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TextUnicode, NonBmpTextRoundTripsThroughEveryForm)
{
    const std::string utf8 = "Caf\xC3\xA9 \xF0\x9F\x8E\xAC \xD0\x96";
    const std::u16string utf16 = platform::utf8ToUtf16(utf8);
    EXPECT_EQ(utf16, u"Caf\u00E9 \U0001F3AC \u0416");
    const std::wstring wide = platform::utf16ToWide(utf16);
    EXPECT_EQ(wide, L"Caf\u00E9 \U0001F3AC \u0416");
    EXPECT_EQ(platform::utf8ToWide(utf8), wide);
    EXPECT_EQ(platform::wideToUtf16(wide), utf16);
    EXPECT_EQ(platform::wideToUtf8(wide), utf8);
    EXPECT_EQ(platform::utf16ToUtf8(utf16), utf8);
}

TEST(TextUnicode, LoneSurrogatesAndOutOfRangeValuesBecomeReplacementCharacters)
{
    const std::u16string loneHigh = {u'a', char16_t(0xD83D), u'b'};
    const std::u16string loneLow = {char16_t(0xDE00)};
    EXPECT_EQ(platform::utf16ToUtf8(loneHigh), "a\xEF\xBF\xBD" "b");
    EXPECT_EQ(platform::utf16ToUtf8(loneLow), "\xEF\xBF\xBD");
    EXPECT_FALSE(platform::isValidUtf16(loneHigh));
    EXPECT_TRUE(platform::isValidUtf16(u"\U0001F600"));
    // Holds 0x110000 only because wchar_t has 32 bits on this platform; each bad unit becomes one
    // mark, and the valid z after them survives.
    const std::wstring bad = {wchar_t(0x110000), wchar_t(0xD800), L'z'};
    EXPECT_EQ(platform::wideToUtf8(bad), "\xEF\xBF\xBD\xEF\xBF\xBDz");
    EXPECT_EQ(platform::wideToUtf16(bad), u"\uFFFD\uFFFDz");
}

TEST(TextPaths, NonAsciiWidePathMakesARealFileWithoutThrowing)
{
    CorvelaneTest::TempDir dir;
    const std::wstring name = L"\u00DCber \u0416\U0001F3AC.mkv";
    const std::filesystem::path path = dir.path() / platform::pathFromWide(name);
    { std::ofstream(path) << "x"; }
    std::error_code ec;
    EXPECT_TRUE(std::filesystem::exists(path, ec));
    EXPECT_EQ(platform::pathToWide(path.filename()), name);
    EXPECT_EQ(platform::pathToUtf16(path.filename()), platform::wideToUtf16(name));
    EXPECT_EQ(platform::pathToUtf8(path.filename()), platform::wideToUtf8(name));
    EXPECT_EQ(platform::pathFromUtf16(platform::pathToUtf16(path)), path);
    EXPECT_EQ(platform::pathFromUtf8(platform::pathToUtf8(path)), path);
}

// The German runs prove nothing unless the C library itself reads "23.976" as 23 there: in the
// German run under the process's own locale, elsewhere under the locale of that name that the
// machine holds (scripts/setup makes it).
TEST(TextLocale, GermanRunReallyHasACommaDecimalSeparator)
{
    if (CorvelaneTest::germanRun()) {
        EXPECT_EQ(std::atof("23.976"), 23.0);
        return;
    }
    // Takes only the number rules from the named locale and leaves the process's own locale
    // untouched; strtod_l then stops at the point and returns 23.
    const locale_t german = newlocale(LC_NUMERIC_MASK, "de_DE.UTF-8", locale_t{});
    if (german == locale_t{})
        GTEST_SKIP() << "this machine has no de_DE.UTF-8 locale (scripts/setup makes it)";
    EXPECT_EQ(strtod_l("23.976", nullptr, german), 23.0);
    freelocale(german);
}

}  // namespace
