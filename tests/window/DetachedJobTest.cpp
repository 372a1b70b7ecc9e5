/*
 * Checks work started on a thread that nobody joins, and the way its result comes back.
 * startDetachedJob says whether the thread started; the job passes its result to postToGuiFor with
 * a guarded pointer, and the GUI thread runs it from its events if the target still exists. Flags
 * are shared with the job through shared pointers, because a job can outlive the test that started
 * it.
 */
#include "tests/support/WindowTestKit.h"

#include "platform/threads/StartThread.h"
#include "platform/threads/TestSeam.h"
#include "ui/jobs/DetachedJob.h"

#include <QObject>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

#include <unistd.h>

using namespace CorvelaneVideo;
using CorvelaneTest::waitUntil;

TEST(DetachedJob, ResultsArriveOnTheGuiThread)
{
    auto arrivedOn = std::make_shared<std::atomic<bool>>(false);
    QObject target;
    const std::thread::id gui = std::this_thread::get_id();
    ASSERT_TRUE(startDetachedJob([guard = QPointer<QObject>(&target), arrivedOn, gui] {
        postToGuiFor(guard, [arrivedOn, gui](QObject*) { *arrivedOn = std::this_thread::get_id() == gui; });
    }));
    EXPECT_TRUE(waitUntil([&] { return arrivedOn->load(); }, 5000));
}

TEST(DetachedJob, AResultForATargetThatIsGoneIsDropped)
{
    auto ran = std::make_shared<std::atomic<bool>>(false);
    auto posted = std::make_shared<std::atomic<bool>>(false);
    auto target = std::make_unique<QObject>();
    ASSERT_TRUE(startDetachedJob([guard = QPointer<QObject>(target.get()), ran, posted] {
        postToGuiFor(guard, [ran](QObject*) { *ran = true; });
        *posted = true;
    }));
    // No events run until the window is gone, so the queued result finds its guard empty.
    for (int i = 0; i < 5000 && !*posted; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_TRUE(*posted);
    target.reset();
    // Runs events for a while, so that the queued result gets its chance to be delivered and
    // dropped.
    waitUntil([] { return false; }, 200);
    EXPECT_FALSE(*ran);
}

namespace {
std::atomic<pid_t> hookedThread{0};
}

// Every thread the program starts runs the crash layer's start hook (its alternate signal stack)
// before its work, and fails as the system does when the platform's seam says so.
TEST(DetachedJob, RunsTheThreadStartHookBeforeItsWork)
{
    // The hook captures nothing and leaves its thread's id in hookedThread, which the job then
    // compares with its own.
    platform::setThreadStartHook([] { hookedThread = ::gettid(); });
    auto job = std::make_shared<std::atomic<pid_t>>(0);
    auto hookSeenByJob = std::make_shared<std::atomic<pid_t>>(0);
    // The value seen from the hook is stored before the job's own id. The test waits for the id,
    // so both are there once it is no longer zero.
    ASSERT_TRUE(startDetachedJob([job, hookSeenByJob] {
        *hookSeenByJob = hookedThread.load();
        *job = ::gettid();
    }));
    EXPECT_TRUE(waitUntil([&] { return job->load() != 0; }, 5000));
    platform::setThreadStartHook(nullptr);
    EXPECT_NE(job->load(), ::gettid());
    EXPECT_EQ(hookSeenByJob->load(), job->load());
}

TEST(DetachedJob, AStartTheSystemRefusesRunsNothingAndSaysSo)
{
    platform::seam::failThreadStarts(1);
    auto ran = std::make_shared<std::atomic<bool>>(false);
    EXPECT_FALSE(startDetachedJob([ran] { *ran = true; }));
    waitUntil([] { return false; }, 200);
    EXPECT_FALSE(*ran);
    // Clears the seam, so that later tests can start threads.
    platform::seam::resetThreadSeam();
}
