/*
 * Feeds SubRip and WebVTT text from string literals through the line splitter and the parser, then
 * checks the cues: times in seconds, ASS overrides in place of HTML tags, and blocks that must
 * give no cue. Two tables after that call the tag converter and the time reader directly, so that
 * a failure there points at the helper and not at the block logic. The tests share no state; each
 * works on its own track or output variable.
 */
#include "media/subtitles/SrtParser.h"
#include "media/subtitles/SubtitleText.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <string>
#include <vector>

namespace {

using namespace CorvelaneVideo;

// Splits first, because parseSrt takes lines and not raw text; the cues land in a fresh track on
// each call.
SubtitleTrackData srt(const std::string& text)
{
    SubtitleTrackData track;
    parseSrt(splitLines(text), track);
    return track;
}

TEST(SubtitleSrt, SrtBlockWithItalicLine)
{
    SubtitleTrackData t = srt("1\n00:00:01,000 --> 00:00:02,500\nHello\n<i>world</i>\n\n");
    ASSERT_EQ(t.cues.size(), 1u);
    EXPECT_DOUBLE_EQ(t.cues[0].start, 1.0);
    EXPECT_DOUBLE_EQ(t.cues[0].end, 2.5);
    // The break between the two text lines becomes the ASS sequence \N, while the blank line after
    // them ends the cue and adds nothing to it.
    EXPECT_EQ(t.cues[0].text, "Hello\\N{\\i1}world{\\i0}");
    EXPECT_EQ(t.cues[0].styleIndex, 0);
    EXPECT_FALSE(t.cues[0].assStyled);
    // The parser adds no style of its own, so styleIndex 0 refers to no entry in this list.
    EXPECT_TRUE(t.styles.empty());
}

TEST(SubtitleSrt, WebVttWithSettingsVoiceAndEntity)
{
    // The time has no hour group, and the settings after the end time must neither spoil it nor
    // leak into the text.
    SubtitleTrackData t = srt("WEBVTT\n\n00:01.000 --> 00:04.000 align:start position:10%\n<v Bob>Hi &amp; bye\n");
    ASSERT_EQ(t.cues.size(), 1u);
    EXPECT_DOUBLE_EQ(t.cues[0].start, 1.0);
    EXPECT_DOUBLE_EQ(t.cues[0].end, 4.0);
    EXPECT_EQ(t.cues[0].text, "Hi & bye");
}

TEST(SubtitleSrt, BlockStructure)
{
    // Reversed times are swapped.
    SubtitleTrackData reversed = srt("00:00:05,000 --> 00:00:03,000\nx\n");
    ASSERT_EQ(reversed.cues.size(), 1u);
    EXPECT_EQ(reversed.cues[0].start, 3.0);
    EXPECT_EQ(reversed.cues[0].end, 5.0);

    // A time line right after a time line makes no cue and opens the next one.
    SubtitleTrackData chained = srt("00:00:01,000 --> 00:00:02,000\n00:00:03,000 --> 00:00:04,000\ny\n");
    ASSERT_EQ(chained.cues.size(), 1u);
    EXPECT_EQ(chained.cues[0].start, 3.0);
    EXPECT_EQ(chained.cues[0].text, "y");

    // A time line directly after text ends the cue and opens the next.
    SubtitleTrackData back = srt("1 --> 2\na\n3 --> 4\nb");
    ASSERT_EQ(back.cues.size(), 2u);
    EXPECT_EQ(back.cues[0].text, "a");
    EXPECT_EQ(back.cues[1].text, "b");

    // No text is left once the font tag is gone, so the cue is dropped.
    EXPECT_TRUE(srt("00:00:01,000 --> 00:00:02,000\n<font face=\"Arial\">\n").cues.empty());
    EXPECT_TRUE(srt("00:00:01,000 --> 00:00:02,000\n   \n").cues.empty());
    // A start that cannot be read voids the whole time line, and the text below it has no cue to
    // join.
    EXPECT_TRUE(srt("x --> 00:00:02,000\nno cue\n").cues.empty());

    // An empty start reads as 0, in line with the empty case in the time table below.
    SubtitleTrackData emptyStart = srt("--> 00:00:02,000\nfrom zero\n");
    ASSERT_EQ(emptyStart.cues.size(), 1u);
    EXPECT_EQ(emptyStart.cues[0].start, 0.0);
    EXPECT_EQ(emptyStart.cues[0].end, 2.0);

    SubtitleTrackData trimmed = srt("1-->2\n  \tindented text \r\n");
    ASSERT_EQ(trimmed.cues.size(), 1u);
    EXPECT_EQ(trimmed.cues[0].text, "indented text");
}

struct TagCase {
    const char* input;
    const char* expected;
};

// GoogleTest finds this overload by the argument's type and shows the input in failure messages
// instead of the struct's raw bytes.
void PrintTo(const TagCase& c, std::ostream* os)
{
    *os << '"' << c.input << '"';
}


class SubtitleSrtTags : public ::testing::TestWithParam<TagCase> {};

TEST_P(SubtitleSrtTags, BecomeAssOverrides)
{
    EXPECT_EQ(htmlToAssTags(GetParam().input), GetParam().expected);
}

// ASS stores colours as blue, green, red, so #ff8000 turns into 0080FF. A colour name or a
// three-digit value gives no override, yet the closing font tag still writes its reset. A tag runs
// from the first opening bracket to the next closing one, which is why the doubled bracket before
// i vanishes whole, while a bracket that is never closed stays as text.
INSTANTIATE_TEST_SUITE_P(
    Cases, SubtitleSrtTags,
    ::testing::Values(
        TagCase{"<i>a</i><b>b</b><u>c</u>", "{\\i1}a{\\i0}{\\b1}b{\\b0}{\\u1}c{\\u0}"},
        TagCase{"<I>x</I>", "{\\i1}x{\\i0}"},
        TagCase{"<font color=\"#ff8000\">x</font>", "{\\c&H0080FF&}x{\\c}"},
        TagCase{"<FONT COLOR=#A1B2C3>x", "{\\c&HC3B2A1&}x"},
        TagCase{"<font color=\"red\">x</font>", "x{\\c}"},
        TagCase{"<font color=#f00>x", "x"},
        TagCase{"<font face=\"Arial\">x", "x"},
        TagCase{"<c.yellow>x</c><v Bob>y<lang en>z<ruby>r<rt>t</rt></ruby><00:00:01.000>", "xyzrt"},
        TagCase{"<i class=x>a< i>b<i >c", "abc"},
        TagCase{"a < b", "a < b"},
        TagCase{"a <b> c", "a {\\b1} c"},
        TagCase{"<<i>", ""},
        TagCase{"x<", "x<"},
        TagCase{"&amp;&lt;&gt;&nbsp;", "&<> "},
        TagCase{"&AMP; &amp &copy;", "&AMP; &amp &copy;"},
        TagCase{"", ""}),
    [](const auto& info) { return "Case" + std::to_string(info.index); });

struct TimeCase {
    const char* text;
    bool valid;
    // Not compared when valid is false; those rows just hold 0.
    double seconds;
};

void PrintTo(const TimeCase& c, std::ostream* os)
{
    *os << '"' << c.text << '"';
}


class SubtitleSrtTime : public ::testing::TestWithParam<TimeCase> {};

TEST_P(SubtitleSrtTime, Reads)
{
    // No valid row expects -1, so a reader that reports success without storing a value fails.
    double seconds = -1.0;
    EXPECT_EQ(parseSubtitleTime(GetParam().text, seconds), GetParam().valid) << GetParam().text;
    if (GetParam().valid) {
        EXPECT_NEAR(seconds, GetParam().seconds, 1e-9) << GetParam().text;
    }
}

// Groups weigh 3600, 60 and 1: 01:02:03,5 is 3600 + 120 + 3 + 0.5 = 3723.5. Minutes may pass 59,
// so 75:00 is 4500. A fourth group and trailing letters are ignored. Blank text is a valid 0, but
// a missing number before a point or between two colons is not.
INSTANTIATE_TEST_SUITE_P(
    Cases, SubtitleSrtTime,
    ::testing::Values(
        TimeCase{"01:02:03,5", true, 3723.5}, TimeCase{"02:03.25", true, 123.25}, TimeCase{"7", true, 7},
        TimeCase{"1:2:3:4", true, 3723}, TimeCase{".5", false, 0}, TimeCase{"x", false, 0},
        TimeCase{"", true, 0}, TimeCase{"  \t ", true, 0}, TimeCase{"75:00", true, 4500},
        TimeCase{"1:", true, 1}, TimeCase{"1::2", false, 0}, TimeCase{" 00:00:01,250 ", true, 1.25},
        TimeCase{"1.", true, 1}, TimeCase{"1:2x", true, 62}, TimeCase{"00:00:02.5abc", true, 2.5},
        TimeCase{"1.2.3", true, 1.2},
        // A group past 32 bits saturates as the C library does; hours are taken in 64 bits.
        TimeCase{"99999999999999999999:00:00", true, 2147483647.0 * 3600},
        TimeCase{"0:0:0.99999999999999999999999999999999", true, 1.0}),
    [](const auto& info) { return "Case" + std::to_string(info.index); });

}  // namespace
