/*
 * Jobs go to a ScanWorker as a path, a completion function and an urgent flag; the worker measures
 * the peak on its own thread and calls the function with the path's key and the result. Reports
 * gathers those calls under a lock, so a test can wait for a number of them and then check their
 * order. The tests cover the key, the cache that answers repeated paths at once, the order of the
 * queue and the stop in the middle of a scan.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#include "sound/scan/ScanWorker.h"
#include "tests/support/DsdWriter.h"
#include "tests/support/Fixtures.h"

namespace Corvelane {
namespace {

using namespace CorvelaneTest;
using namespace std::chrono_literals;

// What the completion functions reported, in order, for a test to wait on.
struct Reports {
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::pair<std::string, double>> seen;

    // The returned function holds a pointer to this object, so every job given one must have
    // reported or been dropped before the object goes.
    ScanDone done()
    {
        return [this](const std::string& key, double peak) {
            std::lock_guard lock(mutex);
            seen.emplace_back(key, peak);
            changed.notify_all();
        };
    }
    // The count is tested before the first wait, so reports that came in earlier are not missed.
    // False means the time ran out.
    bool waitFor(std::size_t count)
    {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, 30s * timingScale(), [&] { return seen.size() >= count; });
    }
};

TEST(ScanKey, SlashesAreOneButLetterCaseIsNot)
{
    // Only the separators are unified; two names that differ in case stay two entries. The last
    // check shows that the key is UTF-8 and that a track suffix after the bar is kept.
    EXPECT_EQ(scanKey("C:\\Music\\a.flac"), "C:/Music/a.flac");
    EXPECT_EQ(scanKey("C:\\Music\\a.flac"), scanKey("C:/Music/a.flac"));
    EXPECT_NE(scanKey("/music/A.flac"), scanKey("/music/a.flac"));
    EXPECT_EQ(scanKey(std::filesystem::path(u8"/m\u00fcsik/\u00e9t\u00e9.cue|2")), "/m\xc3\xbcsik/\xc3\xa9t\xc3\xa9.cue|2");
}

TEST(ScanWorker, MeasuresPeaksAndAnswersFromTheCache)
{
    ScanWorker worker;
    Reports reports;
    worker.enqueue(fixture("autotrim/peak125.wav"), reports.done(), false);
    worker.enqueue(fixture("sound/not-audio.mkv"), reports.done(), false);
    TempDir dir;
    writeDsf(dir / "tone.dsf", 2822400, modulateTones(2822400, 50000, {1000.0}, 0.5));
    worker.enqueue(dir / "tone.dsf", reports.done(), false);
    // No job here is urgent, so the reports arrive in the order queued and can be checked by
    // index. With all three in, nothing else writes to the list, and it is read without the lock.
    ASSERT_TRUE(reports.waitFor(3));
    EXPECT_EQ(reports.seen[2].second, 0.0);  // DSD is never trimmed
    EXPECT_EQ(reports.seen[0].first, scanKey(fixture("autotrim/peak125.wav")));
    EXPECT_FLOAT_EQ(static_cast<float>(reports.seen[0].second), 1.25f);
    EXPECT_EQ(reports.seen[1].second, 0.0);  // no sound: peak 0, cached like any other

    // A cached path is answered on the caller's thread, before enqueue returns.
    const auto caller = std::this_thread::get_id();
    std::thread::id answeredOn;
    // A value that no peak can have, so a function that was never called cannot pass for an
    // answer.
    double peak = -1.0;
    worker.enqueue(
        fixture("autotrim/peak125.wav"),
        [&](const std::string&, double value) {
            answeredOn = std::this_thread::get_id();
            peak = value;
        },
        false);
    EXPECT_EQ(answeredOn, caller);
    EXPECT_FLOAT_EQ(static_cast<float>(peak), 1.25f);
    worker.enqueue({}, reports.done(), true);  // an empty path only releases the function
}

TEST(ScanWorker, UrgentJobsGoFirst)
{
    ScanWorker worker;
    Reports reports;
    // The first job's completion holds the worker's thread until the queue is set up.
    std::mutex gate;
    // The two flags form a handshake: busy tells the test that the worker is held inside the
    // completion, and release lets it go on. Waiting on the condition gives the gate up, which is
    // how the test can lock it meanwhile.
    std::condition_variable opened;
    bool busy = false;
    bool release = false;
    worker.enqueue(
        fixture("engine/clip48.flac"),
        [&](const std::string&, double) {
            std::unique_lock lock(gate);
            busy = true;
            opened.notify_all();
            opened.wait(lock, [&] { return release; });
        },
        false);
    {
        // Without this wait the worker might not be held yet and could take the first ordinary job
        // before the urgent one is queued.
        std::unique_lock lock(gate);
        ASSERT_TRUE(opened.wait_for(lock, 30s * timingScale(), [&] { return busy; }));
    }
    worker.enqueue(fixture("autotrim/peak1.wav"), reports.done(), false);
    worker.enqueue(fixture("autotrim/peak-trim08.wav"), reports.done(), false);
    // Queued last but expected first; the two ordinary jobs keep their own order behind it.
    worker.enqueue(fixture("autotrim/peak125.wav"), reports.done(), true);
    {
        std::lock_guard lock(gate);
        release = true;
    }
    opened.notify_all();
    ASSERT_TRUE(reports.waitFor(3));
    EXPECT_EQ(reports.seen[0].first, scanKey(fixture("autotrim/peak125.wav")));
    EXPECT_EQ(reports.seen[1].first, scanKey(fixture("autotrim/peak1.wav")));
    EXPECT_EQ(reports.seen[2].first, scanKey(fixture("autotrim/peak-trim08.wav")));
}

// The cache holds up to 513 results and is emptied whole when one more comes.
TEST(ScanWorker, CacheIsEmptiedPastFiveHundredThirteenEntries)
{
    ScanWorker worker;
    Reports reports;
    TempDir dir;
    // Files that do not exist are quick to process, and their result is cached as well, so they
    // fill the cache cheaply with distinct keys.
    auto missing = [&](int i) { return dir / ("missing-" + std::to_string(i) + ".flac"); };
    for (int i = 0; i < 513; ++i)
        worker.enqueue(missing(i), reports.done(), false);
    ASSERT_TRUE(reports.waitFor(513));
    // A job that is queued instead may still be answered later, on the worker's thread.
    auto answeredAtOnce = [&](int i) {
        // Shared with the completion function, because a job that is queued may call it after this
        // lambda has returned and a local flag would be gone.
        auto answered = std::make_shared<std::atomic<bool>>(false);
        worker.enqueue(missing(i), [answered](const std::string&, double) { answered->store(true); }, false);
        return answered->load();
    };
    EXPECT_TRUE(answeredAtOnce(0));
    EXPECT_TRUE(answeredAtOnce(512));
    // This is the 514th distinct path. Storing its result empties the full cache first, so
    // afterwards path 513 is answered at once and path 0 is not.
    worker.enqueue(missing(513), reports.done(), false);
    ASSERT_TRUE(reports.waitFor(514));
    EXPECT_TRUE(answeredAtOnce(513));
    EXPECT_FALSE(answeredAtOnce(0));  // queued again instead
}

TEST(ScanWorker, StopsMidScanWithoutReporting)
{
    // Declared outside the inner block so that it outlives the worker, whose jobs point to it.
    Reports reports;
    {
        ScanWorker worker;
        worker.enqueue(fixture("autotrim/long.mp3"), reports.done(), false);
        worker.enqueue(fixture("autotrim/peak1.wav"), reports.done(), false);
        // Gives the worker time to get into the long file, so that its destructor meets a running
        // scan as well as a waiting job.
        std::this_thread::sleep_for(30ms);
    }
    EXPECT_TRUE(reports.seen.empty());
}

}  // namespace
}  // namespace Corvelane
