/*
 * Holds the thread layer's test settings and call counters in one object behind one mutex. Tests
 * set and read them through the seam functions, while the platform calls query the winmm setting,
 * use up planned start failures and report their counts through the detail functions.
 */
#include "platform/threads/TestSeam.h"
#include "platform/threads/StartThread.h"
#include "platform/threads/detail/ThreadSeamState.h"

#include <mutex>
#include <system_error>

namespace platform {

namespace {

struct SeamState {
    std::mutex mutex;
    seam::Winmm winmm = seam::Winmm::present;
    seam::ThreadCallCounts counts;
    unsigned failingStarts = 0;
};

SeamState& state()
{
    static SeamState instance;
    return instance;
}

// Runs CHANGE under the lock, so fields changed together are seen together. CHANGE must not call a
// function here that locks, because the mutex is not recursive.
template <typename Change>
void update(Change change)
{
    std::lock_guard lock(state().mutex);
    change(state().counts);
}

}  // namespace

namespace seam {

void setWinmm(Winmm availability)
{
    std::lock_guard lock(state().mutex);
    state().winmm = availability;
}

void failThreadStarts(unsigned count)
{
    std::lock_guard lock(state().mutex);
    // Replaces what is left of an earlier count instead of adding to it.
    state().failingStarts = count;
}

ThreadCallCounts threadCallCounts()
{
    std::lock_guard lock(state().mutex);
    // The copy is made before the lock is released, so the counters belong to one moment.
    return state().counts;
}

void resetThreadSeam()
{
    std::lock_guard lock(state().mutex);
    state().winmm = Winmm::present;
    state().counts = {};
    state().failingStarts = 0;
}

}  // namespace seam

namespace detail {

void checkThreadStart()
{
    std::lock_guard lock(state().mutex);
    if (state().failingStarts == 0)
        return;
    // Each refusal uses up one failure: after failThreadStarts(2) two calls throw and the third
    // returns.
    --state().failingStarts;
    throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again),
                            "thread start refused by the test seam");
}

seam::Winmm winmmAvailability()
{
    std::lock_guard lock(state().mutex);
    return state().winmm;
}

void countMmcssJoin(const std::string& task)
{
    update([&](seam::ThreadCallCounts& c) {
        ++c.mmcssJoins;
        c.lastMmcssTask = task;
    });
}

void countMmcssRevert()
{
    update([](seam::ThreadCallCounts& c) { ++c.mmcssReverts; });
}

void countPriority(int priority)
{
    update([&](seam::ThreadCallCounts& c) {
        ++c.priorityCalls;
        c.lastPriority = priority;
    });
}

void countTimeBeginPeriod()
{
    update([](seam::ThreadCallCounts& c) { ++c.timeBeginPeriods; });
}

void countTimeEndPeriod()
{
    update([](seam::ThreadCallCounts& c) { ++c.timeEndPeriods; });
}

}  // namespace detail

}  // namespace platform
