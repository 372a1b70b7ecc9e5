/*
 * Checks the text side of CUE support with tables of input and expected result: track references,
 * index times, their conversion to samples, whole sheets and the decoding of a sheet's bytes. No
 * audio or sheet file is opened, so the folders named here need not exist. Times stay in CD
 * frames, 75 to the second, until they are converted with a sample rate. Two tests also switch or
 * rely on the ANSI code page, which is shared by the process.
 */
#include <gtest/gtest.h>

#include <limits>

#include "platform/text/TestSeam.h"
#include "sound/cue/CueSheet.h"
#include "sound/cue/CueText.h"
#include "sound/cue/CueTime.h"
#include "sound/cue/CueTrackRef.h"

namespace Corvelane {
namespace {

// sheet and track are compared for valid cases only; in the others they are fillers.
struct RefCase {
    const char* text;
    bool valid;
    const char* sheet;
    std::int32_t track;
};

class CueTrackRefCases : public ::testing::TestWithParam<RefCase> {};

TEST_P(CueTrackRefCases, ParseAsTheReferenceSyntaxSays)
{
    const RefCase& c = GetParam();
    const CueTrackRef ref = parseCueTrackRef(c.text);
    EXPECT_EQ(ref.valid, c.valid);
    if (c.valid) {
        EXPECT_EQ(ref.sheetPath, c.sheet);
        EXPECT_EQ(ref.track, c.track);
    }
}

// The number is judged by its value, so leading zeros are fine and 9999 is the largest accepted. 0
// passes here because the syntax allows it, whether or not a sheet has such a track. Twenty digits
// must be refused and not wrap round to a small number. A second bar makes the reference invalid
// instead of becoming part of the path.
INSTANTIATE_TEST_SUITE_P(Table, CueTrackRefCases, ::testing::Values(
    RefCase{"a.cue|12", true, "a.cue", 12},
    RefCase{"a.cue|0012", true, "a.cue", 12},
    RefCase{"/m/Caf\xC3\xA9/a.cue|3", true, "/m/Caf\xC3\xA9/a.cue", 3},
    RefCase{"a.cue|9999", true, "a.cue", 9999},
    RefCase{"a.cue|0", true, "a.cue", 0},
    RefCase{"a.cue|10000", false, "", 0},
    RefCase{"a.cue|99999999999999999999", false, "", 0},
    RefCase{"a.cue|", false, "", 0},
    RefCase{"|3", false, "", 0},
    RefCase{"a.cue|3b", false, "", 0},
    RefCase{"a.cue|-3", false, "", 0},
    RefCase{"a|b|3", false, "", 0},
    RefCase{"plain.flac", false, "", 0},
    RefCase{"", false, "", 0}));

// frames is the whole time in CD frames and is ignored when ok is false.
struct TimeCase {
    const char* text;
    bool ok;
    std::int64_t frames;
};

class CueTimeCases : public ::testing::TestWithParam<TimeCase> {};

TEST_P(CueTimeCases, ReadMinutesSecondsAndFrames)
{
    const CueTime time = parseCueTime(GetParam().text);
    EXPECT_EQ(time.ok, GetParam().ok);
    if (GetParam().ok) {
        EXPECT_EQ(time.cdFrames, GetParam().frames);
    }
}

// 3:2:1 is 3 * 4500 + 2 * 75 + 1 = 13651. Minutes may go beyond 99, but seconds stop at 59 and
// frames at 74. Blanks around the numbers are skipped, and whatever follows the third number is
// ignored, even another colon.
INSTANTIATE_TEST_SUITE_P(Table, CueTimeCases, ::testing::Values(
    TimeCase{"3:2:1", true, 13651},
    TimeCase{"00:00:00", true, 0},
    TimeCase{"03:00:00", true, 13500},
    TimeCase{"120:00:00", true, 540000},
    TimeCase{" 1 : 2 : 3", true, 4653},
    TimeCase{"01:02:03 trailing", true, 4653},
    TimeCase{"01:02:03:04", true, 4653},
    // Minutes are 32-bit and the value is 64-bit.
    TimeCase{"2147483647:59:74", true, 2147483647LL * 4500 + 59 * 75 + 74},
    TimeCase{"2147483648:00:00", false, 0},
    TimeCase{"00:60:00", false, 0},
    TimeCase{"00:00:75", false, 0},
    TimeCase{"-1:00:00", false, 0},
    TimeCase{"00:-1:00", false, 0},
    TimeCase{"00.00.00", false, 0},
    TimeCase{"00:00", false, 0},
    TimeCase{"--1:00:00", false, 0},
    TimeCase{"", false, 0}));

struct SamplesCase {
    std::uint64_t cdFrames;
    std::uint32_t rate;
    std::uint64_t samples;
};

class CueSamplesCases : public ::testing::TestWithParam<SamplesCase> {};

TEST_P(CueSamplesCases, RoundToTheNearestFrame)
{
    EXPECT_EQ(cueFramesToSamples(GetParam().cdFrames, GetParam().rate), GetParam().samples);
}

// One CD frame is rate / 75 samples, so 588 at 44100 Hz. A count that was negative before the cast
// gives 0 and not a huge position, while 2^62 frames at 4 GHz exceed 64 bits and stop at the
// maximum.
INSTANTIATE_TEST_SUITE_P(Table, CueSamplesCases, ::testing::Values(
    SamplesCase{0, 44100, 0},
    SamplesCase{13500, 44100, 7938000},
    SamplesCase{1, 44100, 588},
    SamplesCase{1, 22050, 294},
    SamplesCase{1, 1000, 13},  // 13.33 rounds down
    SamplesCase{2, 1000, 27},  // 26.67 rounds up
    SamplesCase{static_cast<std::uint64_t>(-5), 44100, 0},
    SamplesCase{std::uint64_t{1} << 62, 4000000000u, std::numeric_limits<std::uint64_t>::max()}));

// index01 and end are in CD frames. An end of -1 means that the track runs to the end of its file.
struct ExpectedTrack {
    std::int32_t number;
    const char* file;
    std::int64_t index01;
    std::int64_t end;
};

struct SheetCase {
    const char* name;
    const char* text;
    std::vector<ExpectedTrack> tracks;
};

void PrintTo(const SheetCase& c, std::ostream* out)
{
    *out << c.name;
}

class CueSheetCases : public ::testing::TestWithParam<SheetCase> {};

TEST_P(CueSheetCases, KeepThePlayableTracks)
{
    // The folder is what relative file names in the sheet are resolved against; an absolute name
    // ignores it.
    const CueSheet sheet = CueSheet::parse(GetParam().text, "/music/album");
    const std::vector<ExpectedTrack>& expected = GetParam().tracks;
    // Stops on a wrong count, because the loop indexes both lists.
    ASSERT_EQ(sheet.tracks.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(sheet.tracks[i].number, expected[i].number);
        EXPECT_EQ(sheet.tracks[i].file.native(), expected[i].file);
        EXPECT_EQ(sheet.tracks[i].index01, expected[i].index01);
        // Takes the position in the list and not the track number; in the case where track 3 alone
        // is kept, it is asked for with 0.
        const CueTrackSource source = sheet.trackSource(i);
        EXPECT_EQ(source.file, sheet.tracks[i].file);
        EXPECT_EQ(source.start, expected[i].index01);
        EXPECT_EQ(source.end, expected[i].end);
    }
    // One past the last track gives an empty source instead of an error, and for a sheet without
    // tracks that is already position 0.
    const CueTrackSource past = sheet.trackSource(expected.size());
    EXPECT_TRUE(past.file.empty());
    EXPECT_EQ(past.start, 0);
    EXPECT_EQ(past.end, -1);
}

// A track ends at the next kept track's INDEX 01 if that lies in the same file and later: 01:00:00
// gives 4500, but a following 00:30:00, 2250, does not end it. Dropped tracks end nothing, so
// track 1 runs on when track 2 has only a bad time. A FILE line closes the track before it, which
// is why track 4 never gets its index. Unquoted names stop at the first blank, a missing closing
// quote takes the rest of the line, and a track number that is no number becomes 0.
INSTANTIATE_TEST_SUITE_P(Table, CueSheetCases, ::testing::Values(
    SheetCase{"TwoTracksOfOneFile",
              "FILE \"a.flac\" WAVE\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n"
              "  TRACK 02 AUDIO\n    INDEX 01 03:00:00\n",
              {{1, "/music/album/a.flac", 0, 13500}, {2, "/music/album/a.flac", 13500, -1}}},
    SheetCase{"AnotherFileEndsTheTrackAtItsFilesEnd",
              "FILE a.flac WAVE\nTRACK 1 AUDIO\nINDEX 01 00:00:00\n"
              "FILE b.flac WAVE\nTRACK 2 AUDIO\nINDEX 01 00:10:00\n",
              {{1, "/music/album/a.flac", 0, -1}, {2, "/music/album/b.flac", 750, -1}}},
    SheetCase{"IndexZeroDoesNotMoveATrack",
              "FILE a.flac WAVE\nTRACK 1 AUDIO\nINDEX 01 00:00:00\n"
              "TRACK 2 AUDIO\nINDEX 00 00:58:00\nINDEX 01 01:00:00\nINDEX 02 01:30:00\n",
              {{1, "/music/album/a.flac", 0, 4500}, {2, "/music/album/a.flac", 4500, -1}}},
    SheetCase{"DataTracksAndTracksWithoutIndexOneAreDropped",
              "FILE a.bin BINARY\nTRACK 1 MODE1/2352\nINDEX 01 00:00:00\n"
              "FILE a.flac WAVE\nTRACK 2 AUDIO\nINDEX 00 00:00:00\n"
              "TRACK 3 audio\nINDEX 1 00:02:00\n"
              "TRACK 4 AUDIO\nFILE b.flac WAVE\nINDEX 01 00:00:00\n",
              {{3, "/music/album/a.flac", 150, -1}}},
    SheetCase{"BadTimesSkipTheirLines",
              "FILE a.flac WAVE\nTRACK 1 AUDIO\nINDEX 01 00:60:00\nINDEX 01 00:00:75\nINDEX 01 3:2:1\n"
              "TRACK 2 AUDIO\nINDEX 01 00:60:00\n",
              {{1, "/music/album/a.flac", 13651, -1}}},
    SheetCase{"QuotedNamesKeepTheirBlanks",
              "FILE \"Side A - Part 1.wav\" WAVE\nTRACK 1 AUDIO\nINDEX 01 00:00:00\n"
              "FILE Side B.wav WAVE\nTRACK 2 AUDIO\nINDEX 01 00:00:00\n"
              "FILE \"no closing quote.wav\nTRACK 3 AUDIO\nINDEX 01 00:00:00\n",
              {{1, "/music/album/Side A - Part 1.wav", 0, -1},
               {2, "/music/album/Side", 0, -1},
               {3, "/music/album/no closing quote.wav", 0, -1}}},
    SheetCase{"WindowsSeparatorsResolveAndNormalise",
              "FILE \"..\\audio\\.\\a.flac\" WAVE\nTRACK 1 AUDIO\nINDEX 01 00:00:00\n"
              "FILE \"/elsewhere/b.flac\" WAVE\nTRACK 2 AUDIO\nINDEX 01 00:00:00\n",
              {{1, "/music/audio/a.flac", 0, -1}, {2, "/elsewhere/b.flac", 0, -1}}},
    SheetCase{"CarriageReturnsBlanksAndCase",
              "REM GENRE Test\r\n\tfile \"a.flac\" wave\r\n  track 5 audio  \r\n index   01   00:01:00 \r\n"
              "TITLE \"x\"\r\n",
              {{5, "/music/album/a.flac", 75, -1}}},
    SheetCase{"TrackNumbersSaturate",
              "FILE a.flac WAVE\nTRACK 99999999999999 AUDIO\nINDEX 01 00:00:00\nTRACK x AUDIO\nINDEX 01 00:01:00\n",
              {{2147483647, "/music/album/a.flac", 0, 75}, {0, "/music/album/a.flac", 75, -1}}},
    SheetCase{"ALaterTrackThatStartsEarlierDoesNotEndTheOne",
              "FILE a.flac WAVE\nTRACK 1 AUDIO\nINDEX 01 01:00:00\nTRACK 2 AUDIO\nINDEX 01 00:30:00\n",
              {{1, "/music/album/a.flac", 4500, -1}, {2, "/music/album/a.flac", 2250, -1}}},
    SheetCase{"NoFileLineLeavesTheFileEmpty",
              "TRACK 1 AUDIO\nINDEX 01 00:00:00\n",
              {{1, "", 0, -1}}},
    SheetCase{"NothingPlayable", "TITLE \"only a title\"\n\n\x01\x02\xFF garbage\n", {}}),
    [](const ::testing::TestParamInfo<SheetCase>& info) { return std::string(info.param.name); });

// A leading mark is taken as proof of UTF-8, so the lone E9 after it passes through although it is
// malformed.
TEST(CueText, ByteOrderMarkIsDroppedAndUtf8KeptAsItIs)
{
    const std::string utf8 = "FILE \"Caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x8E\xB5.flac\" WAVE\n";
    EXPECT_EQ(decodeCueText(utf8), utf8);
    EXPECT_EQ(decodeCueText("\xEF\xBB\xBF" + utf8), utf8);
    // After a mark nothing is checked.
    EXPECT_EQ(decodeCueText("\xEF\xBB\xBF\xE9"), "\xE9");
    EXPECT_EQ(decodeCueText(""), "");
}

TEST(CueText, OtherBytesAreReadInTheAnsiCodePage)
{
    // Windows-1252: E9 is e acute, 80 the euro sign; a cut-off or malformed sequence is no UTF-8.
    EXPECT_EQ(decodeCueText("Caf\xE9 \x80"), "Caf\xC3\xA9 \xE2\x82\xAC");
    // One bad byte is enough to have the whole text read in the code page. C3 with nothing after
    // it becomes the letter that UTF-8 writes as C3 83.
    EXPECT_EQ(decodeCueText("ends in a lead \xC3"), "ends in a lead \xC3\x83");
    // C0 80 has the shape of a two-byte sequence, but it is an overlong form that UTF-8 forbids,
    // so the bytes are read as two separate characters.
    EXPECT_EQ(decodeCueText("\xC0\x80"), "\xC3\x80\xE2\x82\xAC");
    // The same kind of bytes must now give Cyrillic letters, which shows that the code page is
    // looked up at the call and not fixed to 1252.
    platform::seam::setAnsiCodePage(1251);
    EXPECT_EQ(decodeCueText("\xC0\xE1"), "\xD0\x90\xD0\xB1");
    // The setting outlives the test, and the ANSI cases elsewhere expect 1252. EXPECT does not
    // leave the function, so a mismatch above still reaches this line.
    platform::seam::setAnsiCodePage(1252);
}

}  // namespace
}  // namespace Corvelane
