/*
 * Opens audio through openAudioSource, which takes either a plain file path or a "SHEET|TRACK"
 * reference, and checks what the decoder then delivers. For a reference the sheet is read, the
 * track is looked up and the decoder is limited to that track's frames. Sheets are written to a
 * temporary folder by the test that needs them, while the audio comes from shared fixtures.
 * Failures are checked for their message, and in the table also for the state of the decoder
 * afterwards.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

#include "sound/cue/AudioSource.h"
#include "sound/cue/CueSheetFile.h"
#include "tests/sound/cue/Album.h"
#include "tests/sound/decoder/DecoderSupport.h"
#include "tests/support/Fixtures.h"

namespace Corvelane {
namespace {

using namespace CorvelaneTest;

TEST(CueAudioSource, ATrackPlaysExactlyItsFrames)
{
    TempDir dir;
    const auto sheet = writeAlbumSheet(dir);
    AudioFileDecoder decoder;
    std::string error;
    // The same decoder is opened twice in this test, so the second open also has to replace the
    // first track's limits.
    ASSERT_TRUE(openAudioSource(decoder, trackRef(sheet, 2), error)) << error;
    EXPECT_EQ(decoder.lengthFrames(), albumTrackTwoEnd - albumTrackTwoStart);
    EXPECT_EQ(readAll(decoder), albumTrackTwoReference());

    // The last track runs to the end of the file.
    ASSERT_TRUE(openAudioSource(decoder, trackRef(sheet, 3), error)) << error;
    // 396900 - 270480 = 126420 frames, as no later track sets an end.
    EXPECT_EQ(decoder.lengthFrames(), albumFrames - albumTrackThreeStart);
}

// Without a bar and a number the path is no track reference, so the full 9 seconds are available.
TEST(CueAudioSource, PlainPathsOpenAsFiles)
{
    AudioFileDecoder decoder;
    std::string error;
    ASSERT_TRUE(openAudioSource(decoder, fixture("engine/tones.flac"), error)) << error;
    EXPECT_EQ(decoder.lengthFrames(), albumFrames);
}

TEST(CueAudioSource, AnAnsiSheetReadsLikeItsUtf8Copy)
{
    TempDir dir;
    // A link gives the fixture an accented name without copying it. The name on disk is UTF-8, so
    // the sheet's text must be decoded to exactly these bytes.
    std::filesystem::create_symlink(fixture("engine/tones.flac"), dir / "Caf\xC3\xA9 M\xC3\xBCller.flac");
    // Starts with the quote that closes the file name, because the three sheets differ only in
    // what comes before it.
    const std::string body = "\" WAVE\nTRACK 01 AUDIO\nINDEX 01 00:00:00\nTRACK 02 AUDIO\nINDEX 01 00:02:50\n";
    writeText(dir / "utf8.cue", "FILE \"Caf\xC3\xA9 M\xC3\xBCller.flac" + body);
    // The literal is split because the F of FILE is a hex digit and would otherwise be read as
    // part of the \xBF escape.
    writeText(dir / "bom.cue", "\xEF\xBB\xBF" "FILE \"Caf\xC3\xA9 M\xC3\xBCller.flac" + body);
    // E9 and FC are the two accented letters in Windows-1252. E9 followed by a blank is not valid
    // UTF-8, which is what marks this sheet as ANSI text.
    writeText(dir / "ansi.cue", "FILE \"Caf\xE9 M\xFCller.flac" + body);
    CueSheet utf8;
    std::string error;
    ASSERT_TRUE(loadCueSheet(dir / "utf8.cue", utf8, error)) << error;
    for (const char* name : {"bom.cue", "ansi.cue"}) {
        SCOPED_TRACE(name);
        CueSheet other;
        ASSERT_TRUE(loadCueSheet(dir / name, other, error)) << error;
        ASSERT_EQ(other.tracks.size(), 2u);
        for (std::size_t i = 0; i < 2; ++i) {
            EXPECT_EQ(other.tracks[i].file, utf8.tracks[i].file);
            EXPECT_EQ(other.tracks[i].index01, utf8.tracks[i].index01);
        }
        AudioFileDecoder decoder;
        // Opening track 1 shows that the decoded name really leads to the link. It ends at track
        // 2's start, 200 * 588 = 117600 frames.
        ASSERT_TRUE(openAudioSource(decoder, trackRef(dir / name, 1), error)) << error;
        EXPECT_EQ(decoder.lengthFrames(), albumTrackTwoStart);
    }
}

TEST(CueAudioSource, AHugeFileNamedAsASheetFailsFast)
{
    TempDir dir;
    const auto big = dir / "big.cue";
    // truncate makes a sparse file, so the 2 GB take almost no disk space, yet reading them would
    // still take far longer than the limit below.
    ASSERT_EQ(runCommand("truncate -s 2G " + shellQuote(big.string())).exitCode, 0);
    AudioFileDecoder decoder;
    std::string error;
    const auto began = std::chrono::steady_clock::now();
    EXPECT_FALSE(openAudioSource(decoder, trackRef(big, 1), error));
    const auto took = std::chrono::steady_clock::now() - began;
    EXPECT_EQ(error, "The CUE sheet could not be opened.");
    // The limit is 200 ms times timingScale(), so a larger scale allows more time.
    EXPECT_LT(took, std::chrono::milliseconds(static_cast<long>(200 * timingScale())));
}

struct SourceFailure {
    const char* name;
    const char* sheetText;  // "@" stands for the album's file
    std::int32_t track;
    std::string message;    // "@" stands for the sheet's folder
};

void PrintTo(const SourceFailure& c, std::ostream* out)
{
    *out << c.name;
}

class CueAudioSourceFailures : public ::testing::TestWithParam<SourceFailure> {};

// Replaces the first "@" and leaves a text without one as it is.
std::string replaced(std::string text, const std::string& by)
{
    const std::size_t at = text.find('@');
    return at == std::string::npos ? text : text.replace(at, 1, by);
}

TEST_P(CueAudioSourceFailures, GiveTheMessageAndLeaveTheDecoderClosed)
{
    TempDir dir;
    writeText(dir / "x.cue", replaced(GetParam().sheetText, fixture("engine/tones.flac").string()));
    AudioFileDecoder decoder;
    std::string error;
    // The decoder starts out with another file open, so a failed call has to close that one too
    // and not merely leave a new decoder unopened.
    ASSERT_TRUE(decoder.open(fixture("engine/clip48.flac"), error)) << error;
    EXPECT_FALSE(openAudioSource(decoder, trackRef(dir / "x.cue", GetParam().track), error));
    // Compares just the beginning of the message, because the text after "could not be opened: "
    // is not fixed here.
    EXPECT_EQ(error.substr(0, replaced(GetParam().message, dir.path().string()).size()),
              replaced(GetParam().message, dir.path().string()));
    // A sample rate of 0 and a read of 0 bytes are how a closed decoder shows itself.
    EXPECT_EQ(decoder.format().sampleRate, 0u);
    std::uint8_t byte;
    EXPECT_EQ(decoder.read(&byte, 1), 0u);
}

// Tracks 1, 2 and 4 make sure that 3 is looked up by number, since the third entry in the list is
// track 4. "x.cue" names the sheet itself, a file that exists but holds no audio. 20:00:00 is
// twenty minutes into a file of 9 seconds.
INSTANTIATE_TEST_SUITE_P(Table, CueAudioSourceFailures, ::testing::Values(
    SourceFailure{"NoSuchTrackNumber",
                  "FILE \"@\" WAVE\nTRACK 1 AUDIO\nINDEX 01 00:00:00\nTRACK 2 AUDIO\nINDEX 01 00:01:00\n"
                  "TRACK 4 AUDIO\nINDEX 01 00:02:00\n",
                  3, "The CUE sheet has no track 3."},
    SourceFailure{"AudioFileMissing", "FILE \"gone.flac\" WAVE\nTRACK 1 AUDIO\nINDEX 01 00:00:00\n", 1,
                  "The audio file named by the CUE sheet was not found: @/gone.flac"},
    SourceFailure{"AudioFileIsNoAudio", "FILE \"x.cue\" WAVE\nTRACK 1 AUDIO\nINDEX 01 00:00:00\n", 1,
                  "The audio file could not be opened: "},
    SourceFailure{"TrackStartsAfterTheFile", "FILE \"@\" WAVE\nTRACK 1 AUDIO\nINDEX 01 20:00:00\n", 1,
                  "The track starts after the end of the audio file."},
    SourceFailure{"SheetWithoutTracks", "REM nothing\n", 1, "The CUE sheet has no playable tracks."}),
    [](const ::testing::TestParamInfo<SourceFailure>& info) { return std::string(info.param.name); });

TEST(CueAudioSource, AChangedSheetIsSeenAtTheNextOpen)
{
    TempDir dir;
    const auto sheet = writeAlbumSheet(dir);
    AudioFileDecoder decoder;
    std::string error;
    ASSERT_TRUE(openAudioSource(decoder, trackRef(sheet, 1), error)) << error;
    EXPECT_EQ(decoder.lengthFrames(), albumTrackTwoStart);
    const auto time = std::filesystem::last_write_time(sheet);
    writeText(sheet, "FILE \"" + fixture("engine/tones.flac").string()
                         + "\" WAVE\nTRACK 01 AUDIO\nINDEX 01 00:00:00\nTRACK 02 AUDIO\nINDEX 01 00:01:00\n");
    // Both writes may fall within one step of the file system's clock, so the time is moved on by
    // two seconds to make the change visible. Track 1 then ends at one second, 44100 frames.
    std::filesystem::last_write_time(sheet, time + std::chrono::seconds(2));
    ASSERT_TRUE(openAudioSource(decoder, trackRef(sheet, 1), error)) << error;
    EXPECT_EQ(decoder.lengthFrames(), 44100u);
}

}  // namespace
}  // namespace Corvelane
