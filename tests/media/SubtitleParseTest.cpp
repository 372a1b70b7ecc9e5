/*
 * Exercises parseSubtitleText as a whole: how it picks a format from the text, how it finishes the
 * track, and whether its running time stays bounded on very large hostile-shaped inputs. One track
 * is often passed to several calls in a row, so the tests also show that a call replaces what an
 * earlier one left. The large inputs are generated by name in worstCase and timed in a
 * parameterised test.
 */
#include "media/subtitles/SubtitleParser.h"

#include "tests/support/Fixtures.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <string>

namespace {

using namespace CorvelaneVideo;

TEST(SubtitleParse, FormatIsRecognisedFromTheText)
{
    SubtitleTrackData t;
    // An Events header within the first 4096 bytes makes ASS even after SRT blocks.
    std::string srtFirst = "1\n00:00:01,000 --> 00:00:02,000\nsrt\n\n[eVeNtS]\n"
                           "Dialogue: 0,0:00:03.00,0:00:04.00,,,0,0,0,,ass\n";
    ASSERT_TRUE(parseSubtitleText(srtFirst, t));
    // The SRT block yields no cue once the text counts as ASS; the formats are not mixed. The
    // header is matched without regard to case.
    ASSERT_EQ(t.cues.size(), 1u);
    EXPECT_EQ(t.cues[0].text, "ass");
    EXPECT_TRUE(t.cues[0].assStyled);

    // A header only after 4096 bytes does not count.
    std::string late = "00:00:01,000 --> 00:00:02,000\nsrt\n\n" + std::string(4096, ' ')
                       + "\n[Events]\nDialogue: 0,0:00:03.00,0:00:04.00,,,0,0,0,,ass\n";
    ASSERT_TRUE(parseSubtitleText(late, t));
    ASSERT_EQ(t.cues.size(), 1u);
    EXPECT_EQ(t.cues[0].text, "srt");

    // Blank lines before the first prefixed line are skipped. Frame 25 at 25 frames per second is
    // 1.0 s, as are 10 tenths in the MPL2 text below.
    ASSERT_TRUE(parseSubtitleText("\n  \r\n{1}{1}25\n{25}{50}micro\n", t));
    EXPECT_DOUBLE_EQ(t.cues[0].start, 1.0);
    ASSERT_TRUE(parseSubtitleText("\r\n[10][20]mpl\n", t));
    EXPECT_DOUBLE_EQ(t.cues[0].start, 1.0);

    // A blank before the prefix: SRT, which finds only its own time lines.
    EXPECT_FALSE(parseSubtitleText(" {1}{2}x\n{3}{4}y\n", t));
    ASSERT_TRUE(parseSubtitleText(" {1}{2}x\n1 --> 2\nsrt\n", t));
    EXPECT_EQ(t.cues[0].text, "srt");
}

TEST(SubtitleParse, FinishesTheTrack)
{
    SubtitleTrackData t;
    // Leftovers from an earlier use, which the call must clear.
    t.playResX = 5;
    t.cues.resize(3);
    ASSERT_TRUE(parseSubtitleText("3 --> 4\nb\n\n1 --> 9\na\n", t));
    EXPECT_EQ(t.playResX, 0);
    ASSERT_EQ(t.styles.size(), 1u);
    EXPECT_EQ(t.styles[0].name, "Default");
    ASSERT_EQ(t.cues.size(), 2u);
    // Cues are sorted by start, so "a" (1 to 9) comes before "b" although it is later in the text.
    // It is also the longest: 9 - 1 = 8.
    EXPECT_EQ(t.cues[0].text, "a");
    EXPECT_EQ(t.maxCueDuration, 8.0);

    EXPECT_FALSE(parseSubtitleText("", t));
    // Even a failed call leaves one style in the track, so style index 0 stays valid.
    EXPECT_EQ(t.styles.size(), 1u);
    EXPECT_FALSE(parseSubtitleText("[Script Info]\n[V4+ Styles]\nStyle: x\n", t));
    EXPECT_EQ(t.styles.size(), 1u);
}

// Inputs built to make a quadratic parser crawl; each must finish in well under a second on
// this machine, so the bound is generous.
class SubtitleParseWorstCase : public ::testing::TestWithParam<const char*> {};

// A name that matches none of the branches gets the last input, the long digit runs, so a misspelt
// name would not be noticed here.
std::string worstCase(const std::string& name)
{
    constexpr std::size_t kMiB = 1 << 20;
    if (name == "AngleBrackets")
        return "1 --> 2\n" + std::string(kMiB, '<') + "\n";
    if (name == "MicroDvdCodes") {
        std::string text = "{1}{2}";
        while (text.size() < kMiB)
            text += "{y:i}";
        return text + "x\n";
    }
    if (name == "LineFeeds")
        return std::string(64 * kMiB, '\n');
    if (name == "ManyStyles") {
        std::string text = "[V4+ Styles]\nFormat: Name, Fontsize\n";
        for (int i = 0; i < 100000; ++i)
            text += "Style: s" + std::to_string(i) + ",20\n";
        text += "[Events]\n";
        // Refers to the styles in reverse order, so a linear search from the front would scan the
        // whole list for the first cue and about half of it on average.
        for (int i = 0; i < 100000; ++i)
            text += "Dialogue: 0,0:00:01.00,0:00:02.00,s" + std::to_string(99999 - i) + ",,0,0,0,,x\n";
        return text;
    }
    return "1 --> 2\n" + std::string(kMiB, '9') + " --> " + std::string(kMiB, '9') + "\nx\n";
}

TEST_P(SubtitleParseWorstCase, ParsesWithoutBlowUp)
{
    const std::string text = worstCase(GetParam());
    SubtitleTrackData track;
    auto begin = std::chrono::steady_clock::now();
    // The result is not checked, since an input of line feeds alone holds no cue.
    parseSubtitleText(text, track);
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    // Generous: a quadratic parser would need hours on these inputs, not seconds.
    EXPECT_LT(seconds, 30.0 * CorvelaneTest::timingScale());
    for (const SubtitleCue& cue : track.cues) {
        // A million nines overflow a double to infinity, so such a time must be limited or its
        // line rejected.
        EXPECT_TRUE(std::isfinite(cue.start) && std::isfinite(cue.end));
        EXPECT_LT(cue.styleIndex, static_cast<int>(track.styles.size()));
    }
    if (std::string(GetParam()) == "ManyStyles") {
        ASSERT_EQ(track.cues.size(), 100000u);
        // The first dialogue names s99999. As all cues start at the same time, this also requires
        // the sort to keep their file order.
        EXPECT_EQ(track.cues.front().styleIndex, 99999);
    }
    if (std::string(GetParam()) == "MicroDvdCodes") {
        ASSERT_EQ(track.cues.size(), 1u);
        EXPECT_EQ(track.cues[0].text, "x");
    }
}

INSTANTIATE_TEST_SUITE_P(Inputs, SubtitleParseWorstCase,
                         ::testing::Values("AngleBrackets", "MicroDvdCodes", "LineFeeds", "ManyStyles",
                                           "LongDigitRuns"));

}  // namespace
