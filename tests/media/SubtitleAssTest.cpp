/*
 * Feeds small ASS and SSA scripts to the subtitle parser and compares the styles, cues and colours
 * that come out. The first test goes through parseSubtitleText, the public entry that also
 * recognises the format; the later track tests call parseAss directly, so they see its raw result
 * before the track is finished. Colour strings are checked separately through a table of
 * parameterised cases. The tests share no track: each builds its own from text.
 */
#include "media/subtitles/AssParser.h"
#include "media/subtitles/SubtitleParser.h"
#include "media/subtitles/SubtitleText.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace {

using namespace CorvelaneVideo;

// Starts from a default-constructed track and skips the format recognition of parseSubtitleText,
// so a fragment without an [Events] header can be parsed as ASS too.
SubtitleTrackData ass(const std::string& text)
{
    SubtitleTrackData track;
    parseAss(splitLines(text), track);
    return track;
}

// The doubled backslashes put a literal \i1 and \N into the script. The Comment line in [Events]
// has the same fields as a Dialogue line but must not become a cue.
const char* kScript =
    "[Script Info]\n"
    "; comment\n"
    "Title: test\n"
    "PlayResX: 1920\n"
    "PlayResY: 1080\n"
    "\n"
    "[V4+ Styles]\n"
    "Format: Name, Fontname, Fontsize, PrimaryColour, SecondaryColour, OutlineColour, BackColour, Bold, "
    "Italic, Underline, StrikeOut, ScaleX, ScaleY, Spacing, Angle, BorderStyle, Outline, Shadow, "
    "Alignment, MarginL, MarginR, MarginV, Encoding\n"
    "Style: Sign,Arial,36.5,&H0000FFFF,&H000000FF,&H00112233,&H80000000,-1,1,0,0,100,100,0,0,1,1.5,0.5,"
    "8,11,12,13,1\n"
    "\n"
    "[Events]\n"
    "Format: Layer, Start, End, Style, Name, MarginL, MarginR, MarginV, Effect, Text\n"
    "Dialogue: 0,0:00:01.00,0:00:02.50,Sign,,0,0,0,,{\\i1}Hello, world\\Nagain\n"
    "Comment: 0,0:00:03.00,0:00:04.00,Sign,,0,0,0,,not shown\n";

TEST(SubtitleAss, ScriptWithOneStyleAndOneDialogue)
{
    SubtitleTrackData t;
    ASSERT_TRUE(parseSubtitleText(kScript, t));
    EXPECT_EQ(t.playResX, 1920);
    EXPECT_EQ(t.playResY, 1080);
    ASSERT_EQ(t.styles.size(), 1u);
    const SubtitleStyle& s = t.styles[0];
    EXPECT_EQ(s.name, "Sign");
    EXPECT_EQ(s.fontName, "Arial");
    EXPECT_EQ(s.fontSize, 36.5);
    // The hex digits are kept in the order they are written: &H0000FFFF becomes 0x0000FFFF, with
    // no swap of the colour bytes.
    EXPECT_EQ(s.primaryColour, 0xFFFFu);
    EXPECT_EQ(s.outlineColour, 0x112233u);
    EXPECT_EQ(s.backColour, 0x80000000u);
    // Flags are true for any non-zero value tried here: Bold is -1 and Italic is 1, while
    // Underline is 0.
    EXPECT_TRUE(s.bold);
    EXPECT_TRUE(s.italic);
    EXPECT_FALSE(s.underline);
    EXPECT_EQ(s.outline, 1.5);
    EXPECT_EQ(s.shadow, 0.5);
    EXPECT_EQ(s.alignment, 8);
    EXPECT_EQ(s.marginL, 11);
    EXPECT_EQ(s.marginR, 12);
    EXPECT_EQ(s.marginV, 13);
    ASSERT_EQ(t.cues.size(), 1u);
    EXPECT_EQ(t.cues[0].start, 1.0);
    EXPECT_EQ(t.cues[0].end, 2.5);
    // Text is the last field, so the comma in "Hello, world" does not end it, and the override tag
    // and \N stay as written for a later stage to interpret.
    EXPECT_EQ(t.cues[0].text, "{\\i1}Hello, world\\Nagain");
    EXPECT_TRUE(t.cues[0].assStyled);
    EXPECT_EQ(t.cues[0].styleIndex, 0);
}

TEST(SubtitleAss, DialogueEdgeCases)
{
    // Gives four styles in file order: index 0 from the line before Format, then B (20), C (30)
    // and a second B (40). The cue checks below rely on these indices.
    const std::string head = "[Script Info]\n[V4+ Styles]\nStyle: A\n"
                             "Format: Name, Fontsize\nStyle: B, 20\nStyle: C, 30\nStyle: B, 40\n[Events]\n";
    SubtitleTrackData t = ass(head
                              + "Dialogue: 0,0:00:01.00,0:00:02.00,C,,0,0,0,,  keeps leading blanks\n"
                                "Dialogue: 0,0:00:01.00,0:00:02.00,B,,0,0,0,,first B\n"
                                "Dialogue: 0,0:00:01.00,0:00:02.00,Missing,,0,0,0,,style 0\n"
                                "Dialogue: 0,0:00:01.00,0:00:02.00,C,,0,0,0,,\n"
                                "Dialogue: 0,bad,0:00:02.00,C,,0,0,0,,bad start\n"
                                "Dialogue: 0,0:00:05.00,0:00:04.00,C,,0,0,0,,end before start\n"
                                "Dialogue: 0,0:00:01.00\n"
                                "dialogue : 0,0:00:07.00,0:00:08.00, B ,,0,0,0,,key case\n");
    ASSERT_EQ(t.styles.size(), 4u);
    EXPECT_EQ(t.styles[0].name, "Default");  // before any Format line: all defaults
    EXPECT_EQ(t.styles[0].fontSize, 48.0);
    EXPECT_EQ(t.styles[1].fontSize, 20.0);
    // Eight dialogue lines leave five cues. The ones with empty text, an unreadable start and too
    // few fields are dropped; an unknown style name is no reason to drop a cue.
    ASSERT_EQ(t.cues.size(), 5u);
    EXPECT_EQ(t.cues[0].text, "  keeps leading blanks");
    EXPECT_EQ(t.cues[0].styleIndex, 2);
    EXPECT_EQ(t.cues[1].styleIndex, 1);  // the first style of that name
    EXPECT_EQ(t.cues[2].styleIndex, 0);
    // An end before its start is passed on unchanged by the ASS parser; it is neither swapped nor
    // lengthened.
    EXPECT_EQ(t.cues[3].start, 5.0);
    EXPECT_EQ(t.cues[3].end, 4.0);
    // The key matches in lower case and with a blank before the colon, and the style name " B " is
    // trimmed before the lookup.
    EXPECT_EQ(t.cues[4].styleIndex, 1);
}

TEST(SubtitleAss, FormatsAndSections)
{
    // The event format decides the fields; a last Text keeps its commas and blanks.
    SubtitleTrackData t = ass("[Events]\nFormat: Start, End, Text\nDialogue: 0:00:01.00,0:00:02.00, a, b\n"
                              "Format: Text, Start, End\nDialogue:  hi ,3,4\n"
                              "[Fonts]\nDialogue: 0:00:05.00,0:00:06.00,ignored section\n"
                              "[Script Info]\nPlayResX: 640x\nPlayResY: abc\n");
    ASSERT_EQ(t.cues.size(), 2u);
    EXPECT_EQ(t.cues[0].text, " a, b");
    EXPECT_EQ(t.cues[0].end, 2.0);
    // Here Text comes first in the format, so it is an ordinary field and loses its outer blanks.
    // The times 3 and 4 show that plain seconds are read as well as h:mm:ss.
    EXPECT_EQ(t.cues[1].text, "hi");
    EXPECT_EQ(t.cues[1].start, 3.0);
    // Leading digits are enough, so "640x" gives 640; "abc" has none and gives 0.
    EXPECT_EQ(t.playResX, 640);
    EXPECT_EQ(t.playResY, 0);

    // SSA: V4 Styles, decimal colours, alignment taken unchanged.
    SubtitleTrackData ssa = ass("[V4 Styles]\nFormat: Name, PrimaryColour, Alignment, Bold\n"
                                "Style: S, 65535, 10, 0\n");
    ASSERT_EQ(ssa.styles.size(), 1u);
    EXPECT_EQ(ssa.styles[0].primaryColour, 0xFFFFu);
    EXPECT_EQ(ssa.styles[0].alignment, 10);
    EXPECT_FALSE(ssa.styles[0].bold);
}

TEST(SubtitleAss, NonFiniteNumbersKeepTheDefaults)
{
    // Two outcomes are mixed in this line: inf, nan and the overflowing 1e999 leave the defaults
    // 48, 2 and 1, while the finite but too large margin is clamped to the largest 32-bit int.
    SubtitleTrackData t = ass("[V4+ Styles]\nFormat: Name, Fontsize, Outline, Shadow, MarginL\n"
                              "Style: X, inf, nan, 1e999, 99999999999999\n");
    ASSERT_EQ(t.styles.size(), 1u);
    EXPECT_EQ(t.styles[0].fontSize, 48.0);
    EXPECT_EQ(t.styles[0].outline, 2.0);
    EXPECT_EQ(t.styles[0].shadow, 1.0);
    EXPECT_EQ(t.styles[0].marginL, 2147483647);
}

struct ColourCase {
    const char* text;
    std::uint32_t value;
};

// GoogleTest finds this overload by argument-dependent lookup and prints the colour text in
// failure messages instead of the bytes of the struct.
void PrintTo(const ColourCase& c, std::ostream* os)
{
    *os << '"' << c.text << '"';
}


class SubtitleAssColour : public ::testing::TestWithParam<ColourCase> {};

TEST_P(SubtitleAssColour, Reads)
{
    EXPECT_EQ(parseAssColour(GetParam().text), GetParam().value) << GetParam().text;
}

// Covers upper and lower case &H, an optional closing &, outer blanks and decimal numbers. Values
// past 32 bits saturate: &H1FFFFFFFF needs 33 bits and gives 0xFFFFFFFF. Text without digits gives
// 0. Tests are named by index because the colour strings contain characters that test names may
// not have.
INSTANTIATE_TEST_SUITE_P(
    Cases, SubtitleAssColour,
    ::testing::Values(ColourCase{"&H0000FFFF&", 0xFFFF}, ColourCase{"65535", 0xFFFF},
                      ColourCase{"&h00ffffff", 0xFFFFFF}, ColourCase{"16777215", 0xFFFFFF},
                      ColourCase{" &HFF000000& ", 0xFF000000}, ColourCase{"&H", 0}, ColourCase{"red", 0},
                      ColourCase{"&H1FFFFFFFF", 0xFFFFFFFF}, ColourCase{"99999999999", 0xFFFFFFFF},
                      ColourCase{"-1", 0xFFFFFFFF}, ColourCase{"&H&&", 0}, ColourCase{"", 0}),
    [](const auto& info) { return "Case" + std::to_string(info.index); });

}  // namespace
