/*
 * Checks the text form of the subtitle appearance: key=value lines parsed into a
 * SubtitleAppearance, and one written back as text. A table pairs single lines with a getter and
 * the number it should return, and one parameterised test runs through it. Plain tests then cover
 * empty text, the order of the written keys, a round trip and several lines at once.
 */
#include "render/settings/SubtitleAppearance.h"

#include "tests/render/GermanNumbers.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

using namespace CorvelaneVideo;

namespace {

class SubtitleAppearanceText : public CorvelaneTest::GermanNumbers {};

// The getters widen switches and whole numbers to double, so one comparison serves fields of
// different types; a colour up to 0xFFFFFF is exact in a double.
struct AppearanceCase {
    std::string line;
    std::function<double(const SubtitleAppearance&)> field;
    double expected;
};

class SubtitleAppearanceParse : public CorvelaneTest::GermanNumbers,
                                public ::testing::WithParamInterface<AppearanceCase> {};

TEST_P(SubtitleAppearanceParse, ClampsPerKey)
{
    // The added newline ends the line, so "size=2\r" stands for a file with CRLF endings: the \r
    // stays in the value, and size keeps its default 1.0.
    const SubtitleAppearance a = parseSubtitleAppearance(GetParam().line + "\n");
    EXPECT_DOUBLE_EQ(GetParam().field(a), GetParam().expected) << GetParam().line;
}

double sizeOf(const SubtitleAppearance& a) { return a.size; }
double colourOf(const SubtitleAppearance& a) { return a.colour; }
double forceOf(const SubtitleAppearance& a) { return a.forceColour; }
double backgroundOf(const SubtitleAppearance& a) { return a.background; }
double outlineOf(const SubtitleAppearance& a) { return a.outline; }
double liftOf(const SubtitleAppearance& a) { return a.lift; }
double insideOf(const SubtitleAppearance& a) { return a.inside; }

// Finite numbers out of range are clamped (size=3 to 2.5), while a value that is not wholly a
// finite number leaves the default. Keys must match exactly, so "Size=2" and "size =2" change
// nothing. Background rounds (49.5 to 50) but colour drops the fraction (255.9 to 255), and a
// switch takes a nonzero number as on: forceColour=-2 gives 1.
INSTANTIATE_TEST_SUITE_P(Keys, SubtitleAppearanceParse, ::testing::Values(
    AppearanceCase{"size=3", sizeOf, 2.5},
    AppearanceCase{"size=0.1", sizeOf, 0.5},
    AppearanceCase{"size=1.25", sizeOf, 1.25},
    AppearanceCase{"size=1,5", sizeOf, 1.0},
    AppearanceCase{"size=nan", sizeOf, 1.0},
    AppearanceCase{"size=inf", sizeOf, 1.0},
    AppearanceCase{"size=", sizeOf, 1.0},
    AppearanceCase{"size =2", sizeOf, 1.0},
    AppearanceCase{"size=2\r", sizeOf, 1.0},
    AppearanceCase{"lift=-1", liftOf, -0.2},
    AppearanceCase{"lift=1", liftOf, 0.4},
    AppearanceCase{"lift=0.125", liftOf, 0.125},
    AppearanceCase{"background=49.5", backgroundOf, 50},
    AppearanceCase{"background=49.4", backgroundOf, 49},
    AppearanceCase{"background=150", backgroundOf, 100},
    AppearanceCase{"background=-3", backgroundOf, 0},
    AppearanceCase{"colour=16711680", colourOf, 0xFF0000},
    AppearanceCase{"colour=-5", colourOf, 0},
    AppearanceCase{"colour=1e9", colourOf, 16777215},
    AppearanceCase{"colour=255.9", colourOf, 255},
    AppearanceCase{"colour=red", colourOf, 0xFFFFFF},
    AppearanceCase{"outline=0", outlineOf, 0},
    AppearanceCase{"outline=0.5", outlineOf, 1},
    AppearanceCase{"outline=x", outlineOf, 1},
    AppearanceCase{"inside=0", insideOf, 0},
    AppearanceCase{"forceColour=1", forceOf, 1},
    AppearanceCase{"forceColour=-2", forceOf, 1},
    AppearanceCase{"Size=2", sizeOf, 1.0},
    AppearanceCase{"=2", sizeOf, 1.0},
    AppearanceCase{"size=1.5=2", sizeOf, 1.0}));

TEST_F(SubtitleAppearanceText, EmptyTextGivesTheDefaults)
{
    const SubtitleAppearance a = parseSubtitleAppearance("");
    EXPECT_EQ(a, SubtitleAppearance{});
    // Comparing with a default-constructed object would pass whatever its defaults are, so some of
    // them are pinned by value too.
    EXPECT_TRUE(a.outline);
    EXPECT_TRUE(a.inside);
    EXPECT_DOUBLE_EQ(a.size, 1.0);
    EXPECT_EQ(a.colour, 0xFFFFFFu);
}

TEST_F(SubtitleAppearanceText, WritesTheDefaultsInKeyOrder)
{
    EXPECT_EQ(subtitleAppearanceToText(SubtitleAppearance{}),
              "size=1\ncolour=16777215\nforceColour=0\nbackground=0\noutline=1\nlift=0\ninside=1\n");
}

TEST_F(SubtitleAppearanceText, RoundTripsEveryField)
{
    // Each field differs from its default, so one forgotten by the writer or the parser shows up.
    SubtitleAppearance a;
    a.size = 1.1;
    a.colour = 0x12AB34;
    a.forceColour = true;
    a.background = 73;
    a.outline = false;
    a.lift = -0.15;
    a.inside = false;
    const std::string text = subtitleAppearanceToText(a);
    EXPECT_EQ(text,
              "size=1.1\ncolour=1223476\nforceColour=1\nbackground=73\noutline=0\nlift=-0.15\ninside=0\n");
    EXPECT_EQ(parseSubtitleAppearance(text), a);
}

TEST_F(SubtitleAppearanceText, LaterLinesWinAndUnknownKeysAreIgnored)
{
    // The last line has no newline and still counts, and the line without an equals sign does not
    // stop the parsing.
    const SubtitleAppearance a =
        parseSubtitleAppearance("size=2\nfont=Arial\nno equals\nsize=0.75\nlift=0.1");
    EXPECT_DOUBLE_EQ(a.size, 0.75);
    EXPECT_DOUBLE_EQ(a.lift, 0.1);
}

}  // namespace
