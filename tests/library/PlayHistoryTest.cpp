// The play history with a fake millisecond clock: resume points, the write schedule, finished
// plays, pauses, sound-only files, and ticks that keep writing while a scan fills the library.
#include "tests/library/LibraryTestKit.h"

#include "library/database/LibraryPath.h"
#include "library/database/TestSeam.h"
#include "library/history/PlayHistory.h"
#include "library/scan/FolderScan.h"

#include <gtest/gtest.h>

#include <atomic>
#include <optional>
#include <thread>

namespace {

using namespace CorvelaneVideo;
using CorvelaneTest::LibraryTest;
using CorvelaneTest::presentItem;

MediaInfo videoInfo(double duration)
{
    MediaInfo info;
    info.duration = duration;
    StreamInfo audio;
    audio.kind = StreamKind::Audio;
    StreamInfo video;
    video.kind = StreamKind::Video;
    video.width = 640;
    video.height = 360;
    video.codec = "h264";
    info.streams = {audio, video};
    return info;
}

MediaInfo soundInfo()
{
    MediaInfo info;
    info.duration = 100.0;
    StreamInfo audio;
    audio.kind = StreamKind::Audio;
    info.streams = {audio};
    return info;
}

class PlayHistoryTest : public LibraryTest {
protected:
    void SetUp() override
    {
        LibraryTest::SetUp();
        openLibrary(db);
        file = dir / "film.mkv";
        CorvelaneTest::writeText(file, "not really a film");
    }

    // The file stored with a duration and resume position, as a scan or an earlier play left it.
    void storeItem(double duration, double position)
    {
        LibraryItem item = CorvelaneTest::itemAt(libraryPath(file));
        item.duration = duration;
        ASSERT_TRUE(db.upsertItem(item));
        if (position > 0.0) {
            ASSERT_TRUE(db.savePlayState(file, position, duration));
        }
    }

    LibraryItem stored() { return presentItem(db.itemByPath(file), file); }

    std::filesystem::path file;
};

struct ResumeCase {
    double stored;
    double resume;
};

class ResumePoints : public PlayHistoryTest, public ::testing::WithParamInterface<ResumeCase> {};

TEST_P(ResumePoints, ResumeOnlyFromPositionsInProgress)
{
    storeItem(100.0, GetParam().stored);
    ASSERT_TRUE(db.saveStreamChoice(file, 3, 7));
    PlayHistory history(db);
    const ResumePoint point = history.beginFile(file, videoInfo(100.0));
    EXPECT_EQ(point.resume, GetParam().resume);
    EXPECT_EQ(point.audioStream, 3);
    EXPECT_EQ(point.subtitleTrack, 7);
}

INSTANTIATE_TEST_SUITE_P(PlayHistory, ResumePoints,
                         ::testing::Values(ResumeCase{42.0, 42.0}, ResumeCase{4.9, 0.0}, ResumeCase{5.0, 0.0},
                                           ResumeCase{94.0, 94.0}));

TEST_F(PlayHistoryTest, AFinishedStoredPositionStartsFromTheBeginning)
{
    storeItem(100.0, 96.0);
    PlayHistory history(db);
    EXPECT_EQ(history.beginFile(file, videoInfo(100.0)).resume, 0.0);
    EXPECT_EQ(stored().play_count, 1);
}

// Positions every 100 ms from t0: the first tick arms the timer, each write comes at the first
// tick 5000 ms or more after the previous write (or the arming tick).
struct ScheduleCase {
    std::int64_t firstTickMs;
    std::int64_t stepMs;
    int ticks;
    std::vector<std::int64_t> writesAt;
};

class WriteSchedule : public PlayHistoryTest, public ::testing::WithParamInterface<ScheduleCase> {};

TEST_P(WriteSchedule, WritesAtMostEveryFiveSeconds)
{
    storeItem(1000.0, 0.0);
    PlayHistory history(db);
    history.beginFile(file, videoInfo(1000.0));
    std::vector<std::int64_t> writes;
    double lastStored = stored().last_position;
    for (int i = 0; i < GetParam().ticks; ++i) {
        const std::int64_t now = GetParam().firstTickMs + i * GetParam().stepMs;
        history.tick(10.0 + i * 0.1, now);
        const double position = stored().last_position;
        if (position != lastStored)
            writes.push_back(now - GetParam().firstTickMs);
        lastStored = position;
    }
    EXPECT_EQ(writes, GetParam().writesAt);
}

INSTANTIATE_TEST_SUITE_P(PlayHistory, WriteSchedule,
                         ::testing::Values(ScheduleCase{0, 100, 160, {5000, 10000, 15000}},
                                           ScheduleCase{123456, 100, 101, {5000, 10000}},
                                           ScheduleCase{0, 300, 40, {5100, 10200}},
                                           ScheduleCase{0, 4999, 4, {9998}},
                                           ScheduleCase{0, 100, 50, {}}));

TEST_F(PlayHistoryTest, PlayingPastNinetyFivePercentCountsOnceAndClearsTheResumePoint)
{
    storeItem(100.0, 0.0);
    PlayHistory history(db);
    history.beginFile(file, videoInfo(100.0));
    std::int64_t now = 0;
    for (double t = 90.0; t <= 97.0; t += 0.1, now += 100)
        history.tick(t, now);
    history.flush();
    EXPECT_EQ(stored().play_count, 1);
    EXPECT_EQ(stored().last_position, 0.0);
    history.markFinished();
    history.close();
    EXPECT_EQ(stored().play_count, 1);
    // Seeking back writes positions again but never counts a second time in this opening.
    PlayHistory again(db);
    EXPECT_EQ(again.beginFile(file, videoInfo(100.0)).resume, 0.0);
    again.tick(96.0, 0);
    again.flush();
    again.tick(30.0, 100);
    again.flush();
    EXPECT_EQ(stored().last_position, 30.0);
    again.tick(97.0, 200);
    again.markFinished();
    EXPECT_EQ(stored().play_count, 2);
    EXPECT_GT(stored().last_played, 0);
}

TEST_F(PlayHistoryTest, PausingWritesThePositionOnceAndTheEndCountsThePlay)
{
    storeItem(100.0, 0.0);
    PlayHistory history(db);
    history.beginFile(file, videoInfo(100.0));
    history.tick(23.0, 0);
    history.tick(28.0, 5000);
    EXPECT_EQ(stored().last_position, 28.0);
    history.tick(30.0, 7000);
    const std::size_t before = tracedStatements().size();
    history.flush();
    EXPECT_EQ(stored().last_position, 30.0);
    history.flush();
    const std::vector<std::string> traced = tracedStatements();
    EXPECT_EQ(std::count_if(traced.begin() + static_cast<std::ptrdiff_t>(before), traced.end(),
                            [](const std::string& sql) { return sql.rfind("UPDATE items SET last_position", 0) == 0; }),
              1);
    history.markFinished();
    EXPECT_EQ(stored().play_count, 1);
    EXPECT_EQ(stored().last_position, 0.0);
    history.markFinished();
    EXPECT_EQ(stored().play_count, 1);
}

TEST_F(PlayHistoryTest, ASoundOnlyFileLeavesTheLibraryUntouched)
{
    PlayHistory history(db);
    const std::size_t before = tracedStatements().size();
    const ResumePoint point = history.beginFile(file, soundInfo());
    EXPECT_EQ(point.resume, 0.0);
    EXPECT_EQ(point.audioStream, -1);
    EXPECT_EQ(point.subtitleTrack, -2);
    history.tick(10.0, 0);
    history.tick(20.0, 6000);
    history.flush();
    history.saveStreamChoice(1, 2);
    history.markFinished();
    history.saveNow();
    history.close();
    EXPECT_EQ(tracedStatements().size(), before);
    EXPECT_TRUE(db.queryItems("", 0, 0).empty());
}

TEST_F(PlayHistoryTest, AVideoFromOutsideTheFoldersBecomesAnItem)
{
    const std::int64_t now = std::chrono::duration_cast<std::chrono::seconds>(
                                 std::chrono::system_clock::now().time_since_epoch())
                                 .count();
    PlayHistory history(db);
    const ResumePoint point = history.beginFile(dir / "." / "film.mkv", videoInfo(50.0));
    EXPECT_EQ(point.resume, 0.0);
    const LibraryItem item = stored();
    EXPECT_EQ(item.path, libraryPath(file));
    EXPECT_EQ(item.title, "film");
    EXPECT_EQ(item.size, 17);
    EXPECT_GT(item.mtime, 13'000'000'000);
    EXPECT_EQ(item.width, 640);
    EXPECT_EQ(item.vcodec, "h264");
    EXPECT_EQ(item.duration, 50.0);
    EXPECT_GE(item.added, now);
    history.saveStreamChoice(2, -1);
    EXPECT_EQ(stored().audio_stream, 2);
    EXPECT_EQ(stored().subtitle_track, -1);
    history.close();
    history.saveStreamChoice(5, 5);
    EXPECT_EQ(stored().audio_stream, 2);
}

TEST_F(PlayHistoryTest, AMissingFileIsStoredWithTheUnreadableSentinels)
{
    PlayHistory history(db);
    history.beginFile(dir / "gone.mkv", videoInfo(50.0));
    const LibraryItem item = presentItem(db.itemByPath(dir / "gone.mkv"), dir / "gone.mkv");
    EXPECT_EQ(item.size, -1);
    EXPECT_EQ(item.mtime, -922337203685);
}

TEST_F(PlayHistoryTest, WithoutADurationEveryWriteStoresThePositionAndNeverCounts)
{
    storeItem(0.0, 0.0);
    PlayHistory history(db);
    history.beginFile(file, videoInfo(0.0));
    history.tick(12.0, 0);
    history.tick(4000.0, 5000);
    EXPECT_EQ(stored().last_position, 4000.0);
    history.markFinished();
    EXPECT_EQ(stored().play_count, 0);
    EXPECT_EQ(stored().last_position, 4000.0);
    EXPECT_GT(stored().last_played, 0);
}

// The scan thread fills the library through its own connection while the GUI thread's history
// writes every 5 s of its clock (ticks every 100 ms, the clock sped up): each write lands. The
// ticks go on for as long as the scan takes, so the position runs round a span well short of the
// finished mark: a slow scan gives more writes, never a finished play that stores 0. On a busy
// disk the scan's commits can hold the file's lock for longer than the usual busy wait in all,
// and a write that gives up is only tried again 5 s later; both connections here wait for as
// long as it takes, so the test sees whether writes are kept, not how fast the disk is.
TEST_F(PlayHistoryTest, TicksDuringALargeScanLoseNoWrite)
{
    seam::setBusyTimeout(60000);
    openLibrary(db);
    const std::filesystem::path folder = dir / "videos";
    std::filesystem::create_directories(folder);
    const std::filesystem::path clip = CorvelaneTest::fixture("library/clip.mkv");
    for (int i = 0; i < 2000; ++i)
        std::filesystem::copy_file(clip, folder / ("c" + std::to_string(i) + ".mkv"));
    constexpr double duration = 10000.0;
    storeItem(duration, 0.0);

    std::atomic<bool> scanning{true};
    ScanResult result;
    std::thread scan([&] {
        LibraryDatabase own;
        std::string error;
        if (own.open(dbPath(), error))
            result = scanFolder(own, folder, nullptr);
        scanning = false;
    });
    PlayHistory history(db);
    history.beginFile(file, videoInfo(duration));
    std::int64_t now = 0;
    int writes = 0;
    for (std::int64_t tick = 0; scanning.load() || writes < 3; ++tick) {
        // One second of position a tick, round 10 s to 1009 s: neighbouring writes (50 ticks
        // apart) store different positions, and none is near 95 % of the duration.
        const double position = 10.0 + static_cast<double>(tick % 1000);
        history.tick(position, now);
        if (now > 0 && now % 5000 == 0) {
            const std::optional<LibraryItem> item = db.itemByPath(file);
            if (item) {
                EXPECT_EQ(item->last_position, position) << "write at " << now << " ms was lost";
            } else {
                ADD_FAILURE() << "the record went missing at " << now << " ms";
            }
            ++writes;
        }
        now += 100;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    scan.join();
    EXPECT_EQ(result.added, 2000);
    EXPECT_EQ(result.failed, 0);
    EXPECT_GE(writes, 3);
    EXPECT_EQ(presentItem(db.itemByPath(file), file).play_count, 0);
}

}  // namespace
