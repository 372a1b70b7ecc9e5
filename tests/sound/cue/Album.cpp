/*
 * Supplies the CUE tests with a sheet on disk, references to its tracks and the expected samples
 * of track 2, which the ffmpeg command line tool cuts from the same fixture.
 */
#include "tests/sound/cue/Album.h"

#include <gtest/gtest.h>

#include <string>

namespace CorvelaneTest {

std::filesystem::path writeAlbumSheet(const TempDir& dir)
{
    const auto sheet = dir / "album.cue";
    // Track 2 has INDEX 00 at CD frame 150 and INDEX 01 at 200. The start constant uses the
    // latter, so the gap between them counts towards track 1.
    writeText(sheet, "REM COMMENT \"three tones\"\nPERFORMER \"Test\"\nFILE \"" + fixture("engine/tones.flac").string()
                         + "\" WAVE\n  TRACK 01 AUDIO\n    TITLE \"One\"\n    INDEX 01 00:00:00\n"
                           "  TRACK 02 AUDIO\n    INDEX 00 00:02:00\n    INDEX 01 00:02:50\n"
                           "  TRACK 03 AUDIO\n    INDEX 01 00:06:10\n");
    return sheet;
}

std::filesystem::path trackRef(const std::filesystem::path& sheet, int track)
{
    return std::filesystem::path(sheet.string() + "|" + std::to_string(track));
}

std::vector<std::uint8_t> albumTrackTwoReference()
{
    // end_sample is the first sample left out, so the cut holds 260 * 588 = 152880 frames.
    const CommandResult result = runCommand(
        "ffmpeg -nostdin -v error -threads 1 -i " + shellQuote(fixture("engine/tones.flac").string())
        + " -af atrim=start_sample=" + std::to_string(albumTrackTwoStart) + ":end_sample="
        + std::to_string(albumTrackTwoEnd) + " -c:a pcm_f64le -f f64le -");
    // EXPECT is used because the ASSERT macros cannot return from a function that yields a value.
    EXPECT_EQ(result.exitCode, 0);
    std::vector<std::uint8_t> bytes(result.output.begin(), result.output.end());
    // 16 bytes are one frame of two 8-byte doubles.
    EXPECT_EQ(bytes.size(), (albumTrackTwoEnd - albumTrackTwoStart) * 16);
    return bytes;
}

}  // namespace CorvelaneTest
