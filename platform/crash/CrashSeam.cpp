// The crash layer's seam state and SetErrorMode, which only records the mode for it.
#include "platform/crash/TestSeam.h"
#include "platform/crash/WinCrash.h"

#include "platform/crash/detail/CrashState.h"

#include <mutex>

namespace platform {

namespace {

struct ErrorModeState {
    std::mutex mutex;
    seam::ErrorModeRecord record;
    win::UINT mode = 0;
};

ErrorModeState& errorMode()
{
    static ErrorModeState state;
    return state;
}

}  // namespace

namespace seam {

void setCrashFault(CrashFault fault)
{
    detail::injectedFault.store(int(fault), std::memory_order_relaxed);
}

ErrorModeRecord errorModeRecord()
{
    std::lock_guard lock(errorMode().mutex);
    return errorMode().record;
}

void resetCrashSeam()
{
    setCrashFault(CrashFault::none);
    std::lock_guard lock(errorMode().mutex);
    errorMode().record = {};
}

}  // namespace seam

}  // namespace platform

namespace win {

UINT SetErrorMode(UINT mode)
{
    auto& state = platform::errorMode();
    std::lock_guard lock(state.mutex);
    const UINT previous = state.mode;
    state.mode = mode;
    ++state.record.calls;
    state.record.lastMode = mode;
    return previous;
}

}  // namespace win
