/*
 * Checks the parser for the two line formats with a bracketed pair of numbers: MicroDVD, where
 * they are frames in braces, and MPL2, where they are tenths of a second in square brackets. The
 * track tests call parseMicroDvdMpl2 through one helper, and a table of cases checks
 * hasFramePrefix, which tells whether a line starts with such a pair.
 */
#include "media/subtitles/MicroDvdParser.h"
#include "media/subtitles/SubtitleText.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace {

using namespace CorvelaneVideo;

// The opening bracket selects the format: '{' for MicroDVD, '[' for MPL2.
SubtitleTrackData read(const std::string& text, char opening)
{
    SubtitleTrackData track;
    parseMicroDvdMpl2(splitLines(text), opening, track);
    return track;
}

TEST(SubtitleMicroDvd, FrameRateLineSetsTheRate)
{
    // The first line sets 25 frames per second and makes no cue: 250 / 25 = 10 s and 300 / 25 = 12
    // s. The bar becomes the ASS line break \N.
    SubtitleTrackData t = read("{1}{1}25\n{250}{300}Hello|world\n", '{');
    ASSERT_EQ(t.cues.size(), 1u);
    EXPECT_DOUBLE_EQ(t.cues[0].start, 10.0);
    EXPECT_DOUBLE_EQ(t.cues[0].end, 12.0);
    EXPECT_EQ(t.cues[0].text, "Hello\\Nworld");
    EXPECT_FALSE(t.cues[0].assStyled);

    // A rate of 200 is not accepted, yet its line still makes no cue. The default of 23.976
    // applies: 23976 / 23.976 = 1000 s.
    SubtitleTrackData outOfRange = read("{1}{1}200\n{23976}{47952}x\n", '{');
    ASSERT_EQ(outOfRange.cues.size(), 1u);
    EXPECT_NEAR(outOfRange.cues[0].start, 1000.0, 1e-9);

    // Only the first prefixed line can carry the rate.
    SubtitleTrackData late = read("{10}{20}a\n{1}{1}25\n", '{');
    ASSERT_EQ(late.cues.size(), 2u);
    EXPECT_EQ(late.cues[1].text, "25");
    EXPECT_NEAR(late.cues[1].start, 1 / 23.976, 1e-12);
}

TEST(SubtitleMicroDvd, CodesShortCuesAndMpl2)
{
    SubtitleTrackData same = read("{100}{100}x\n", '{');
    ASSERT_EQ(same.cues.size(), 1u);
    EXPECT_NEAR(same.cues[0].end - same.cues[0].start, 2.0, 1e-12);

    // Only codes at the start of the text are removed, so {y:b} after the bar stays. The second
    // line has nothing left after its code and is dropped, while an unclosed code counts as text.
    SubtitleTrackData codes = read("{1}{2}{y:i}{c:$0000FF}text|{y:b}kept\n{3}{4}{y:i}\n{5}{6}{y:unclosed\n", '{');
    ASSERT_EQ(codes.cues.size(), 2u);
    EXPECT_EQ(codes.cues[0].text, "text\\N{y:b}kept");
    EXPECT_EQ(codes.cues[1].text, "{y:unclosed");

    SubtitleTrackData mpl2 = read("[10][25]Hi\n[30][20]/italic|x  \r\n", '[');
    ASSERT_EQ(mpl2.cues.size(), 2u);
    EXPECT_DOUBLE_EQ(mpl2.cues[0].start, 1.0);
    EXPECT_DOUBLE_EQ(mpl2.cues[0].end, 2.5);
    EXPECT_EQ(mpl2.cues[1].text, "/italic\\Nx");
    // The end 2.0 is before the start 3.0, so the cue lasts 2 s from its start and ends at 5.0.
    EXPECT_DOUBLE_EQ(mpl2.cues[1].end, 5.0);

    // MPL2 has no rate line and strips no codes.
    SubtitleTrackData mplOne = read("[1][1]25\n", '[');
    ASSERT_EQ(mplOne.cues.size(), 1u);

    // Digit runs past 64 bits saturate rather than fail.
    SubtitleTrackData huge = read("[99999999999999999999999][1]big\n", '[');
    ASSERT_EQ(huge.cues.size(), 1u);
    // The largest signed 64-bit value, about 9.22e18 tenths, is about 9.22e17 s, just above this
    // bound.
    EXPECT_GT(huge.cues[0].start, 9e17);
}

struct PrefixCase {
    const char* line;
    char opening;
    bool expected;
};

void PrintTo(const PrefixCase& c, std::ostream* os)
{
    *os << '"' << c.line << '"';
}


class SubtitleMicroDvdPrefix : public ::testing::TestWithParam<PrefixCase> {};

TEST_P(SubtitleMicroDvdPrefix, Recognised)
{
    EXPECT_EQ(hasFramePrefix(GetParam().line, GetParam().opening), GetParam().expected) << GetParam().line;
}

// The prefix must start at the first character and consist of two closed pairs with digits, using
// the expected bracket throughout and nothing between them. Text after it is optional.
INSTANTIATE_TEST_SUITE_P(
    Cases, SubtitleMicroDvdPrefix,
    ::testing::Values(PrefixCase{"{1}{2}", '{', true}, PrefixCase{"{1}{2}text", '{', true},
                      PrefixCase{"[1][2]x", '[', true}, PrefixCase{"[1][2]x", '{', false},
                      PrefixCase{" {1}{2}", '{', false}, PrefixCase{"{1} {2}", '{', false},
                      PrefixCase{"{}{2}", '{', false}, PrefixCase{"{1}{2", '{', false},
                      PrefixCase{"{1]{2]", '{', false}, PrefixCase{"{1}", '{', false},
                      PrefixCase{"{a}{2}", '{', false}, PrefixCase{"", '[', false}),
    [](const auto& info) { return "Case" + std::to_string(info.index); });

}  // namespace
