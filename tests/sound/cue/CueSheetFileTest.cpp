/*
 * Checks how a CUE sheet is loaded from disk, both directly and through the cache. A table of
 * sheets that must fail drives one parameterized test, where each row builds its own path inside a
 * temporary directory and names the message it expects. Two plain tests then cover the size limit
 * and the cache, which is steered by setting the file's last write time by hand.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>

#include "sound/cue/CueSheetFile.h"
#include "tests/support/Fixtures.h"

namespace Corvelane {
namespace {

using namespace CorvelaneTest;

// The smallest sheet these tests load successfully. Its 52 bytes serve as the base that other
// cases pad or extend.
const char* const oneTrack = "FILE \"a.flac\" WAVE\nTRACK 01 AUDIO\nINDEX 01 00:00:00\n";

struct LoadFailure {
    const char* name;
    // A function rather than a path, because the temporary directory exists only once the test
    // runs.
    std::function<std::filesystem::path(const TempDir&)> make;
    const char* message;
};

// GoogleTest finds this overload by argument lookup and prints the case name instead of the raw
// bytes of the struct.
void PrintTo(const LoadFailure& c, std::ostream* out)
{
    *out << c.name;
}

class CueSheetLoadFailures : public ::testing::TestWithParam<LoadFailure> {};

TEST_P(CueSheetLoadFailures, GiveTheSheetsMessages)
{
    TempDir dir;
    CueSheet sheet;
    // Starts non-empty, so the comparison below also proves that a failure replaces old text
    // instead of appending to it.
    std::string error = "stale";
    EXPECT_FALSE(loadCueSheet(GetParam().make(dir), sheet, error));
    EXPECT_EQ(error, GetParam().message);
}

// Writes to the same name on every call, so a second call with the same directory replaces the
// first sheet.
std::filesystem::path written(const TempDir& dir, const std::string& text)
{
    writeText(dir / "sheet.cue", text);
    return dir / "sheet.cue";
}

// The oversized row starts with a valid track and ends 52 bytes over the limit, so only its size
// can make it fail. The names become test names and must stay unique, without spaces or
// punctuation.
INSTANTIATE_TEST_SUITE_P(Table, CueSheetLoadFailures, ::testing::Values(
    LoadFailure{"Missing", [](const TempDir& dir) { return dir / "none.cue"; }, "The CUE sheet could not be opened."},
    LoadFailure{"Folder", [](const TempDir& dir) { return dir.path(); }, "The CUE sheet could not be opened."},
    LoadFailure{"LargerThanFourMebibytes",
                [](const TempDir& dir) { return written(dir, oneTrack + std::string(largestCueSheetBytes, ' ')); },
                "The CUE sheet could not be opened."},
    LoadFailure{"Empty", [](const TempDir& dir) { return written(dir, ""); }, "The CUE sheet has no playable tracks."},
    LoadFailure{"Binary",
                [](const TempDir& dir) {
                    std::string bytes(4096, '\0');
                    // A fixed pattern, the same on every run: i = 1 gives 7919 >> 3 = 989, stored
                    // as the byte 0xDD.
                    for (std::size_t i = 0; i < bytes.size(); ++i)
                        bytes[i] = static_cast<char>((i * 7919) >> 3);
                    return written(dir, bytes);
                },
                "The CUE sheet has no playable tracks."},
    LoadFailure{"OnlyDataTracks",
                [](const TempDir& dir) { return written(dir, "FILE a.bin BINARY\nTRACK 01 MODE1/2352\nINDEX 01 00:00:00\n"); },
                "The CUE sheet has no playable tracks."}),
    [](const ::testing::TestParamInfo<LoadFailure>& info) { return std::string(info.param.name); });

TEST(CueSheetFile, ExactlyFourMebibytesIsStillASheet)
{
    TempDir dir;
    std::string text = oneTrack;
    // Pads with spaces up to the limit itself, the largest size that must still load.
    text.resize(largestCueSheetBytes, ' ');
    CueSheet sheet;
    std::string error;
    ASSERT_TRUE(loadCueSheet(written(dir, text), sheet, error)) << error;
    ASSERT_EQ(sheet.tracks.size(), 1u);
    // The relative name is resolved against the sheet's folder. No a.flac is written here, so
    // loading does not depend on the audio file existing.
    EXPECT_EQ(sheet.tracks[0].file, (dir / "a.flac").lexically_normal());
}

TEST(CueSheetFile, TheCacheFollowsTheLastWriteTime)
{
    TempDir dir;
    const auto path = written(dir, oneTrack);
    CueSheet sheet;
    std::string error;
    ASSERT_TRUE(loadCueSheetCached(path, sheet, error)) << error;
    ASSERT_EQ(sheet.tracks.size(), 1u);
    const auto time = std::filesystem::last_write_time(path);

    // The same time: the cached sheet comes back although the file now says otherwise.
    writeText(path, std::string(oneTrack) + "TRACK 02 AUDIO\nINDEX 01 00:01:00\n");
    // Rewriting the file changed its time, so the old one is put back to make the cache see no
    // change.
    std::filesystem::last_write_time(path, time);
    ASSERT_TRUE(loadCueSheetCached(path, sheet, error)) << error;
    EXPECT_EQ(sheet.tracks.size(), 1u);

    // A new time: read again.
    std::filesystem::last_write_time(path, time + std::chrono::seconds(2));
    ASSERT_TRUE(loadCueSheetCached(path, sheet, error)) << error;
    EXPECT_EQ(sheet.tracks.size(), 2u);

    // A sheet that fails leaves the cache as it was.
    writeText(path, "garbage");
    std::filesystem::last_write_time(path, time + std::chrono::seconds(4));
    EXPECT_FALSE(loadCueSheetCached(path, sheet, error));
    EXPECT_EQ(error, "The CUE sheet has no playable tracks.");
    writeText(path, std::string(oneTrack) + "TRACK 02 AUDIO\nINDEX 01 00:01:00\nTRACK 03 AUDIO\nINDEX 01 00:02:00\n");
    // This is the time of the last good load. Two tracks instead of the three now on disk show
    // that the failure neither cleared nor replaced the cached sheet.
    std::filesystem::last_write_time(path, time + std::chrono::seconds(2));
    ASSERT_TRUE(loadCueSheetCached(path, sheet, error)) << error;
    EXPECT_EQ(sheet.tracks.size(), 2u);
}

}  // namespace
}  // namespace Corvelane
