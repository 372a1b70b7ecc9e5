/*
 * Checks the text helpers below the subtitle parsers and the operations on a finished track. File
 * bytes become UTF-8, which is then cut into lines and ASS fields, trimmed, joined or lower-cased;
 * on the track side, cues are sorted and duplicates dropped. Decoding is tested twice: against
 * byte tables written by hand, and against files that the iconv program makes at run time from one
 * known text, so the second check does not rest on the tables being right.
 */
#include "media/subtitles/SubtitleText.h"
#include "media/subtitles/SubtitleTrack.h"

#include "tests/support/Fixtures.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace {

using namespace CorvelaneVideo;

// Takes int because values such as 0xEF do not fit a signed char, and a braced list of char would
// refuse them as narrowing. The cast keeps the bit pattern.
std::vector<char> bytes(std::initializer_list<int> values)
{
    std::vector<char> out;
    for (int v : values)
        out.push_back(static_cast<char>(v));
    return out;
}

// Expected texts built here depend on appendUtf8 themselves; AppendUtf8UsesOneToFourBytes checks
// that function against literal bytes.
std::string utf8(std::initializer_list<std::uint32_t> codePoints)
{
    std::string out;
    for (std::uint32_t cp : codePoints)
        appendUtf8(out, cp);
    return out;
}

struct DecodeCase {
    const char* name;
    std::vector<char> input;
    // Some literals are split before a letter, as in "\xC3" "A": a hex escape takes every hex
    // digit that follows and would swallow the A.
    std::string expected;
};

void PrintTo(const DecodeCase& c, std::ostream* os)
{
    *os << '"' << c.name << '"';
}


class SubtitleTextDecode : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(SubtitleTextDecode, GivesUtf8)
{
    EXPECT_EQ(decodeSubtitleBytes(GetParam().input), GetParam().expected);
}

// A byte order mark decides first: after EF BB BF the rest passes unchanged, even if broken, and
// FF FE or FE FF selects UTF-16. Without a mark, bytes shaped like UTF-8 stay as they are, and
// others are read as Windows-1251. For the surrogate pair, 3D D8 00 DE gives the units D83D and
// DE00, so 0x10000 + 0x3D * 0x400 + 0x200 = 0x1F600. A lone surrogate is kept and written as three
// bytes.
INSTANTIATE_TEST_SUITE_P(
    Cases, SubtitleTextDecode,
    ::testing::Values(
        DecodeCase{"Utf8Bom", bytes({0xEF, 0xBB, 0xBF, 0x41}), "A"},
        DecodeCase{"Utf8BomKeepsInvalidBytes", bytes({0xEF, 0xBB, 0xBF, 0xC3, 0x41}), "\xC3" "A"},
        DecodeCase{"Utf16LeSurrogatePair", bytes({0xFF, 0xFE, 0x41, 0x00, 0x3D, 0xD8, 0x00, 0xDE}),
                   "A\xF0\x9F\x98\x80"},
        DecodeCase{"Utf16BeOddByteDropped", bytes({0xFE, 0xFF, 0x00, 0x41, 0x00}), "A"},
        DecodeCase{"Utf16LoneHighSurrogate", bytes({0xFF, 0xFE, 0x00, 0xD8, 0x41, 0x00}), "\xED\xA0\x80" "A"},
        DecodeCase{"Utf16LoneLowSurrogate", bytes({0xFE, 0xFF, 0xDC, 0x00}), "\xED\xB0\x80"},
        DecodeCase{"Utf16BomOnly", bytes({0xFF, 0xFE}), ""},
        DecodeCase{"ValidUtf8Unchanged", bytes({0xC3, 0xA9}), "\xC3\xA9"},
        DecodeCase{"OverlongPassesAsUtf8", bytes({0xC0, 0x80}), std::string("\xC0\x80", 2)},
        DecodeCase{"InvalidUtf8IsCp1251", bytes({0xC3, 0x41}), utf8({0x413, 'A'})},
        DecodeCase{"CutSequenceIsCp1251", bytes({0x41, 0xE0, 0x80}), utf8({'A', 0x430, 0xFFFD})},
        DecodeCase{"EuroByteIsReplacement", bytes({0x88}), utf8({0xFFFD})},
        DecodeCase{"NumeroSign", bytes({0xB9}), utf8({0x2116})},
        DecodeCase{"Cp1251Punctuation", bytes({0x85, 0x91, 0x92, 0x93, 0x94, 0x96, 0x97, 0xA0, 0xAB, 0xBB}),
                   utf8({0x2026, 0x2018, 0x2019, 0x201C, 0x201D, 0x2013, 0x2014, 0xA0, 0xAB, 0xBB})},
        DecodeCase{"Cp1251Letters", bytes({0xA1, 0xA2, 0xA5, 0xB4, 0xA8, 0xB8, 0xAA, 0xBA, 0xAF, 0xBF, 0xB2,
                                           0xB3, 0xBD, 0xBE, 0xC0, 0xFF}),
                   utf8({0x40E, 0x45E, 0x490, 0x491, 0x401, 0x451, 0x404, 0x454, 0x407, 0x457, 0x406,
                         0x456, 0x405, 0x455, 0x410, 0x44F})},
        DecodeCase{"Empty", {}, ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SubtitleText, AppendUtf8UsesOneToFourBytes)
{
    // The values sit on both sides of each length change: 7F and 80, 7FF and 800, FFFF and 10000.
    EXPECT_EQ(utf8({0x7F}), "\x7F");
    EXPECT_EQ(utf8({0x80}), "\xC2\x80");
    EXPECT_EQ(utf8({0x7FF}), "\xDF\xBF");
    EXPECT_EQ(utf8({0x800}), "\xE0\xA0\x80");
    EXPECT_EQ(utf8({0xFFFF}), "\xEF\xBF\xBF");
    EXPECT_EQ(utf8({0x10000}), "\xF0\x90\x80\x80");
    EXPECT_EQ(utf8({0x110000}), "\xF4\x90\x80\x80");  // no upper bound test
}

TEST(SubtitleText, SplitLinesAtEveryKindOfBreak)
{
    EXPECT_EQ(splitLines("a\r\nb\rc\n"), (std::vector<std::string>{"a", "b", "c", ""}));
    EXPECT_EQ(splitLines(""), (std::vector<std::string>{""}));
    // Three breaks, LF, CR and CR LF, make four empty lines. The result always has one line more
    // than the text has breaks, so it is not empty even for empty text.
    EXPECT_EQ(splitLines("\n\r\r\n"), (std::vector<std::string>{"", "", "", ""}));
    EXPECT_EQ(splitLines("x\n\ny"), (std::vector<std::string>{"x", "", "y"}));
}

TEST(SubtitleText, TrimTextKeepsALeadingLineBreak)
{
    EXPECT_EQ(trimText(" \tx \r\n"), "x");
    // The ends strip different sets: a line feed goes at the tail but stays at the front.
    EXPECT_EQ(trimText("\nx"), "\nx");
    EXPECT_EQ(trimText(" \t\r\n "), "");
    EXPECT_EQ(trimText("a b"), "a b");
}

TEST(SubtitleText, SplitAssFieldsKeepsTheRestUntrimmed)
{
    // The number is the most fields to return. With 3, two commas cut and the rest stays whole,
    // which suits ASS events, where the text comes last and may hold commas itself.
    EXPECT_EQ(splitAssFields("a , b,c, d", 3), (std::vector<std::string>{"a", "b", "c, d"}));
    EXPECT_EQ(splitAssFields("a , b,c, d", 1), (std::vector<std::string>{"a , b,c, d"}));
    // Too few commas give fewer fields, with no padding, so the size must be checked before
    // indexing.
    EXPECT_EQ(splitAssFields("a,b", 5), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(splitAssFields(" x ,", 2), (std::vector<std::string>{"x", ""}));
    EXPECT_EQ(splitAssFields("", 4), (std::vector<std::string>{""}));
}

TEST(SubtitleText, JoinAndLower)
{
    EXPECT_EQ(joinAssLines({"a", "b", "c"}), "a\\Nb\\Nc");
    EXPECT_EQ(joinAssLines({}), "");
    EXPECT_EQ(joinAssLines({"x"}), "x");
    // The bracket comes right after Z in ASCII and tests the edge of the range. C3 89 is a capital
    // letter in UTF-8 and must stay, since changing single bytes would break the sequence.
    EXPECT_EQ(asciiLower("AbZ[\xC3\x89]"), "abz[\xC3\x89]");
}

// Fields not set here keep their defaults, so two cues with the same arguments count as duplicates
// below.
SubtitleCue cue(double start, double end, std::string text)
{
    SubtitleCue c;
    c.start = start;
    c.end = end;
    c.text = std::move(text);
    return c;
}

TEST(SubtitleTrack, SortCuesIsStableAndTracksTheLongestCue)
{
    SubtitleTrackData track;
    // Two cues start at 5, and the one listed first ends later; it must stay first, so the end
    // time may not act as a tie-breaker.
    track.cues = {cue(5, 6, "first five"), cue(1, 4, "one"), cue(5, 5.5, "second five")};
    track.sortCues();
    ASSERT_EQ(track.cues.size(), 3u);
    EXPECT_EQ(track.cues[0].text, "one");
    EXPECT_EQ(track.cues[1].text, "first five");
    EXPECT_EQ(track.cues[2].text, "second five");
    // The longest cue is "one", 4 - 1 = 3.
    EXPECT_DOUBLE_EQ(track.maxCueDuration, 3.0);

    // Here the length is 1 - 5 = -4. The result must be 0, which also shows that the 3 from the
    // sort before is not carried over.
    track.cues = {cue(5, 1, "backwards")};
    track.sortCues();
    EXPECT_EQ(track.maxCueDuration, 0.0);
}

TEST(SubtitleTrack, DefaultStyleValues)
{
    SubtitleStyle s = defaultSubtitleStyle();
    EXPECT_EQ(s.name, "Default");
    EXPECT_EQ(s.fontName, "Segoe UI");
    EXPECT_EQ(s.fontSize, 48.0);
    EXPECT_EQ(s.primaryColour, 0xFFFFFFu);
    EXPECT_EQ(s.outlineColour, 0u);
    EXPECT_EQ(s.backColour, 0x80000000u);
    EXPECT_FALSE(s.bold || s.italic || s.underline);
    EXPECT_EQ(s.outline, 2.0);
    EXPECT_EQ(s.shadow, 1.0);
    EXPECT_EQ(s.alignment, 2);
    EXPECT_EQ(s.marginL, 20);
    EXPECT_EQ(s.marginR, 20);
    EXPECT_EQ(s.marginV, 30);
}

TEST(SubtitleTrack, DuplicatesGoWithinSameStartGroupsNotOnlyNeighbours)
{
    // The bitmap cues have no text, so their pixels alone tell bitmap from otherPixels.
    SubtitleCue bitmap = cue(2, 3, "");
    bitmap.width = 2;
    bitmap.height = 1;
    bitmap.pixels = {1, 2};
    SubtitleCue otherPixels = bitmap;
    otherPixels.pixels = {1, 3};
    SubtitleCue otherStyle = cue(1, 2, "a");
    otherStyle.styleIndex = 1;
    // The list is already in start order, so equal starts form one run. The third cue repeats the
    // first and the eighth repeats the sixth, both with others in between; dropping these two
    // leaves 7, and the first copy is the one that stays.
    std::vector<SubtitleCue> cues = {cue(1, 2, "a"), cue(1, 2, "b"), cue(1, 2, "a"), otherStyle,
                                     cue(1, 3, "a"), bitmap, otherPixels, bitmap, cue(3, 4, "a")};
    removeDuplicateCues(cues);
    ASSERT_EQ(cues.size(), 7u);
    EXPECT_EQ(cues[0].text, "a");
    EXPECT_EQ(cues[1].text, "b");
    EXPECT_EQ(cues[2].styleIndex, 1);
    EXPECT_EQ(cues[3].end, 3.0);
    EXPECT_EQ(cues[4].pixels, bitmap.pixels);
    EXPECT_EQ(cues[5].pixels, otherPixels.pixels);
    EXPECT_EQ(cues[6].start, 3.0);
}

TEST(SubtitleTrack, DuplicateRemovalIsLinearInLargeGroups)
{
    std::vector<SubtitleCue> cues;
    // All cues share one start, and each text comes twice, 100000 places apart. Comparing every
    // cue with all those kept would take about ten billion steps; no time limit is asserted, so
    // such a change would show as a test that hardly ends.
    for (int i = 0; i < 200000; ++i)
        cues.push_back(cue(1, 2, std::to_string(i % 100000)));
    removeDuplicateCues(cues);
    EXPECT_EQ(cues.size(), 100000u);
}

// Bytes made by iconv from one UTF-8 text come back as that text.
class SubtitleTextIconv : public ::testing::TestWithParam<const char*> {};

TEST_P(SubtitleTextIconv, DecodesBackToTheText)
{
    // Every character here must exist in Windows-1251, or iconv fails for that encoding and the
    // exit code check stops the case.
    const std::string text = "Привет, «мир» — №1…\nЁё Її Єє Ґґ Ўў Іі Ѕѕ ‘x’ “y” –\n";
    CorvelaneTest::TempDir dir;
    CorvelaneTest::writeText(dir / "in.txt", text);
    const std::string encoding = GetParam();
    std::string command = "iconv -f UTF-8 -t " + encoding + " " + CorvelaneTest::shellQuote((dir / "in.txt").string());
    // With the byte order in its name, iconv writes UTF-16 without a mark, so printf puts one in
    // front. The octal escapes are EF BB BF for UTF-8, FF FE for little endian and FE FF for big
    // endian.
    if (encoding == "UTF-8-BOM")
        command = "printf '\\357\\273\\277'; cat " + CorvelaneTest::shellQuote((dir / "in.txt").string());
    else if (encoding == "UTF-16LE" || encoding == "UTF-16BE")
        command = "{ printf '" + std::string(encoding == "UTF-16LE" ? "\\377\\376" : "\\376\\377") + "'; "
                  + command + "; }";
    CorvelaneTest::CommandResult made = CorvelaneTest::runCommand(command);
    ASSERT_EQ(made.exitCode, 0) << command;
    std::vector<char> input(made.output.begin(), made.output.end());
    EXPECT_EQ(decodeSubtitleBytes(input), text);
}

INSTANTIATE_TEST_SUITE_P(Encodings, SubtitleTextIconv,
                         ::testing::Values("UTF-8", "UTF-8-BOM", "UTF-16LE", "UTF-16BE", "WINDOWS-1251"),
                         [](const auto& info) {
                             std::string name = info.param;
                             // GoogleTest allows no dash in a test name: UTF-16LE becomes UTF16LE.
                             std::erase(name, '-');
                             return name;
                         });

}  // namespace
