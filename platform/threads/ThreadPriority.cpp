#include "platform/threads/WinThreads.h"

#include "platform/threads/detail/ThreadSeamState.h"

#include <array>
#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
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

// The I/O priority classes of ioprio_set, which glibc does not wrap.
constexpr int ioprioWhoProcess = 1;  // a thread id counts as a process here
constexpr int ioprioClassShift = 13;
constexpr int ioprioClassNone = 0;
constexpr int ioprioClassIdle = 3;

struct BackgroundState {
    bool active = false;
    int previousNice = 0;
};
thread_local BackgroundState background;

bool setPolicy(int policy)
{
    sched_param param{};
    return ::sched_setscheduler(::gettid(), policy, &param) == 0;
}

void setIoClass(int ioClass)
{
    ::syscall(SYS_ioprio_set, ioprioWhoProcess, ::gettid(), ioClass << ioprioClassShift);
}

// Background mode lowers processor and disk priority. Setting the policy also drops a real-time
// one the thread inherited from the thread that started it; nice 19 stays in force where
// SCHED_IDLE is refused.
BOOL changeBackgroundMode(bool begin)
{
    if (begin == background.active) {
        SetLastError(begin ? ERROR_THREAD_MODE_ALREADY_BACKGROUND : ERROR_THREAD_MODE_NOT_BACKGROUND);
        return FALSE;
    }
    const id_t self = static_cast<id_t>(::gettid());
    if (begin) {
        background.previousNice = ::getpriority(PRIO_PROCESS, self);
        if (!setPolicy(SCHED_IDLE))
            setPolicy(SCHED_OTHER);
        ::setpriority(PRIO_PROCESS, self, 19);
        setIoClass(ioprioClassIdle);
    } else {
        setPolicy(SCHED_OTHER);
        ::setpriority(PRIO_PROCESS, self, background.previousNice);
        setIoClass(ioprioClassNone);
    }
    background.active = begin;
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
