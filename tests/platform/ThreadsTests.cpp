/*
 * Checks the Windows-style thread calls against what Linux then reports for the same thread. Tests
 * that change scheduling do their work on a short-lived thread through onOwnThread, and read the
 * seam's call counts once it has been joined. Others steer the seam to hide winmm or to make a
 * thread start fail, or install a start hook. The seam's state is shared by the process, so the
 * fixture resets it before and after each test.
 */
#include "platform/threads/StartThread.h"
#include "platform/threads/TestSeam.h"
#include "platform/threads/WinThreads.h"

#include <gtest/gtest.h>

#include <atomic>
#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>

namespace {

using namespace win;

class Threads : public ::testing::Test {
protected:
    void SetUp() override { platform::seam::resetThreadSeam(); }
    void TearDown() override { platform::seam::resetThreadSeam(); }
};

// Scheduling changes stay on a thread of their own, never the test runner's.
template <typename Work>
void onOwnThread(Work work)
{
    // Joined before returning, so the work may capture the caller's locals by reference and counts
    // read afterwards are complete. A fatal assertion or skip inside the work leaves only that
    // lambda.
    std::thread thread(work);
    thread.join();
}

TEST_F(Threads, MmcssTasksJoinAndRevertToThePreviousScheduling)
{
    onOwnThread([] {
        const int before = sched_getscheduler(0);
        DWORD index = 0;
        HANDLE task = AvSetMmThreadCharacteristicsW(u"Pro Audio", &index);
        ASSERT_NE(task, nullptr);
        EXPECT_GT(index, 0u);
        EXPECT_TRUE(AvRevertMmThreadCharacteristics(task));
        EXPECT_EQ(sched_getscheduler(0), before);

        HANDLE playback = AvSetMmThreadCharacteristicsW(u"Playback", &index);
        ASSERT_NE(playback, nullptr);
        EXPECT_TRUE(AvRevertMmThreadCharacteristics(playback));

        EXPECT_EQ(AvSetMmThreadCharacteristicsW(u"Studio", &index), nullptr);
        EXPECT_EQ(GetLastError(), ERROR_INVALID_TASK_NAME);
        EXPECT_FALSE(AvRevertMmThreadCharacteristics(nullptr));
    });
    const auto counts = platform::seam::threadCallCounts();
    // The refused Studio join and the null revert add nothing, and the last task stays Playback.
    EXPECT_EQ(counts.mmcssJoins, 2u);
    EXPECT_EQ(counts.mmcssReverts, 2u);
    EXPECT_EQ(counts.lastMmcssTask, "Playback");
}

TEST_F(Threads, BelowNormalLowersTheThreadAndBackgroundModeUsesIdleScheduling)
{
    onOwnThread([] {
        // Linux keeps a nice value for each thread, so the thread id selects this thread and not
        // the whole process.
        const int before = getpriority(PRIO_PROCESS, static_cast<id_t>(gettid()));
        EXPECT_TRUE(SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_BELOW_NORMAL));
        // Nice 5, unless the run started lower still and may not be raised.
        const int now = getpriority(PRIO_PROCESS, static_cast<id_t>(gettid()));
        EXPECT_TRUE(now == 5 || (before > 5 && now == before)) << now;

        EXPECT_TRUE(SetThreadPriority(GetCurrentThread(), THREAD_MODE_BACKGROUND_BEGIN));
        EXPECT_EQ(sched_getscheduler(0), SCHED_IDLE);
        EXPECT_FALSE(SetThreadPriority(GetCurrentThread(), THREAD_MODE_BACKGROUND_BEGIN));
        EXPECT_EQ(GetLastError(), ERROR_THREAD_MODE_ALREADY_BACKGROUND);
        EXPECT_TRUE(SetThreadPriority(GetCurrentThread(), THREAD_MODE_BACKGROUND_END));
        EXPECT_EQ(sched_getscheduler(0), SCHED_OTHER);

        EXPECT_FALSE(SetThreadPriority(GetCurrentThread(), 7));
        EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
        EXPECT_FALSE(SetThreadPriority(nullptr, THREAD_PRIORITY_NORMAL));
        EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    });
    const auto counts = platform::seam::threadCallCounts();
    // Counts the three accepted calls: below normal, background begin and background end. The
    // second begin, the value 7 and the null handle were refused and are left out.
    EXPECT_EQ(counts.priorityCalls, 3u);
    EXPECT_EQ(counts.lastPriority, THREAD_MODE_BACKGROUND_END);
}

int ioPriorityClass()
{
    // The class sits above the low 13 bits, which the shift drops: 3 << 13 is 24576, and shifting
    // that back gives 3, the idle class.
    return static_cast<int>(::syscall(SYS_ioprio_get, 1, ::gettid())) >> 13;
}

// A thread started from a real-time thread inherits SCHED_FIFO; background mode must drop it
// and take the idle disk class too, and leaving it gives both back.
TEST_F(Threads, BackgroundModeDropsAnInheritedRealTimePolicyAndIdlesTheDisk)
{
    onOwnThread([] {
        sched_param fifo{};
        fifo.sched_priority = 10;
        if (sched_setscheduler(0, SCHED_FIFO, &fifo) != 0)
            GTEST_SKIP() << "real-time scheduling is not permitted here";
        EXPECT_TRUE(SetThreadPriority(GetCurrentThread(), THREAD_MODE_BACKGROUND_BEGIN));
        EXPECT_EQ(sched_getscheduler(0), SCHED_IDLE);
        EXPECT_EQ(getpriority(PRIO_PROCESS, static_cast<id_t>(gettid())), 19);
        EXPECT_EQ(ioPriorityClass(), 3);
        EXPECT_TRUE(SetThreadPriority(GetCurrentThread(), THREAD_MODE_BACKGROUND_END));
        // The end leads to the ordinary policy, not back to the SCHED_FIFO set above.
        EXPECT_EQ(sched_getscheduler(0), SCHED_OTHER);
        EXPECT_NE(ioPriorityClass(), 3);
    });
}

using TimePeriodCall = MMRESULT (*)(UINT);

// What a caller does: look the two functions up at run time and use them only when both exist.
bool beginOneMillisecondPeriod()
{
    HMODULE winmm = LoadLibraryW(u"winmm.dll");
    if (!winmm)
        return false;
    auto begin = reinterpret_cast<TimePeriodCall>(GetProcAddress(winmm, "timeBeginPeriod"));
    auto end = reinterpret_cast<TimePeriodCall>(GetProcAddress(winmm, "timeEndPeriod"));
    // Short-circuits, so the period is requested only when both lookups succeeded; otherwise it
    // could be begun with no way to end it.
    const bool inForce = begin && end && begin(1) == TIMERR_NOERROR;
    if (inForce)
        end(1);
    FreeLibrary(winmm);
    return inForce;
}

TEST_F(Threads, WinmmIsFoundAtRunTimeUnlessTheSeamRemovesIt)
{
    EXPECT_TRUE(beginOneMillisecondPeriod());
    EXPECT_EQ(platform::seam::threadCallCounts().timeBeginPeriods, 1u);
    EXPECT_EQ(platform::seam::threadCallCounts().timeEndPeriods, 1u);
    EXPECT_EQ(LoadLibraryW(u"kernel32.dll"), nullptr);
    // A refused period is not counted, which is why the total is still 1 at the end.
    EXPECT_EQ(timeBeginPeriod(0), TIMERR_NOCANDO);

    platform::seam::setWinmm(platform::seam::Winmm::functionsMissing);
    EXPECT_FALSE(beginOneMillisecondPeriod());
    platform::seam::setWinmm(platform::seam::Winmm::moduleMissing);
    EXPECT_FALSE(beginOneMillisecondPeriod());
    // The failed load is the helper's last call in this case, so its error is still the current
    // one.
    EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);
    EXPECT_EQ(platform::seam::threadCallCounts().timeBeginPeriods, 1u);
}

TEST_F(Threads, NamesAreCutAtACharacterBoundary)
{
    onOwnThread([] {
        platform::setCurrentThreadName("read-ahead");
        EXPECT_EQ(platform::currentThreadName(), "read-ahead");
        platform::setCurrentThreadName("prefetch \xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9");  // 17 bytes
        // Linux keeps 15 bytes of a thread name: 9 for the ASCII part and 3 x 2 for the accented
        // letters make 15, and the fourth letter is dropped whole.
        EXPECT_EQ(platform::currentThreadName(), "prefetch \xC3\xA9\xC3\xA9\xC3\xA9");
    });
}

TEST_F(Threads, SeamMakesTheNextStartsFailLikeAnExhaustedSystem)
{
    // Arms one failure only, so the second start below succeeds without a reset.
    platform::seam::failThreadStarts(1);
    bool ran = false;
    try {
        platform::startThread([&] { ran = true; }).join();
        ADD_FAILURE() << "the start should have failed";
    } catch (const std::system_error& error) {
        EXPECT_EQ(error.code(), std::errc::resource_unavailable_try_again);
    }
    EXPECT_FALSE(ran);
    platform::startThread([&] { ran = true; }).join();
    EXPECT_TRUE(ran);
}

std::atomic<pid_t> hookThread{0};

TEST_F(Threads, StartHookRunsOnTheNewThreadBeforeItsWork)
{
    platform::setThreadStartHook([] { hookThread = ::gettid(); });
    pid_t workThread = 0;
    pid_t seenByWork = 0;
    platform::startThread([&] {
        workThread = ::gettid();
        seenByWork = hookThread;
    }).join();
    // Removed before the checks so that no thread started later runs it.
    platform::setThreadStartHook(nullptr);
    EXPECT_NE(workThread, ::gettid());
    EXPECT_EQ(seenByWork, workThread);
}

}  // namespace
