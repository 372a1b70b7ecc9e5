#include "platform/threads/WinThreads.h"

#include "platform/threads/detail/ThreadSeamState.h"

#include <array>
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>
#include <utility>

namespace win {

namespace {

// Windows priority levels as nice values of the thread.
constexpr std::array<std::pair<int, int>, 7> niceForPriority = {{
    {THREAD_PRIORITY_IDLE, 19},
    {THREAD_PRIORITY_LOWEST, 10},
    {THREAD_PRIORITY_BELOW_NORMAL, 5},
    {THREAD_PRIORITY_NORMAL, 0},
    {THREAD_PRIORITY_ABOVE_NORMAL, -5},
    {THREAD_PRIORITY_HIGHEST, -10},
    {THREAD_PRIORITY_TIME_CRITICAL, -20},
}};

thread_local bool inBackgroundMode = false;

bool setPolicy(int policy)
{
    sched_param param{};
    return ::sched_setscheduler(::gettid(), policy, &param) == 0;
}

BOOL changeBackgroundMode(bool begin)
{
    if (begin == inBackgroundMode) {
        SetLastError(begin ? ERROR_THREAD_MODE_ALREADY_BACKGROUND : ERROR_THREAD_MODE_NOT_BACKGROUND);
        return FALSE;
    }
    setPolicy(begin ? SCHED_IDLE : SCHED_OTHER);
    inBackgroundMode = begin;
    return TRUE;
}

}  // namespace

HANDLE GetCurrentThread()
{
    return CURRENT_THREAD_PSEUDO_HANDLE;
}

BOOL SetThreadPriority(HANDLE thread, int priority)
{
    if (thread != CURRENT_THREAD_PSEUDO_HANDLE) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    BOOL result = FALSE;
    if (priority == THREAD_MODE_BACKGROUND_BEGIN || priority == THREAD_MODE_BACKGROUND_END) {
        result = changeBackgroundMode(priority == THREAD_MODE_BACKGROUND_BEGIN);
    } else {
        for (auto [level, nice] : niceForPriority) {
            if (level == priority) {
                ::setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()), nice);
                result = TRUE;
            }
        }
        if (!result)
            SetLastError(ERROR_INVALID_PARAMETER);
    }
    if (result)
        platform::detail::countPriority(priority);
    return result;
}

}  // namespace win
