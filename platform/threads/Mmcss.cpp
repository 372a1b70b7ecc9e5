#include "platform/threads/WinThreads.h"

#include "platform/threads/detail/ThreadSeamState.h"

#include <array>
#include <sched.h>
#include <string_view>
#include <unistd.h>

namespace win {

namespace {

struct MmcssTaskKind {
    std::u16string_view name;
    int fifoPriority;  // Pro Audio above Playback, as in the Windows task table
};

constexpr std::array<MmcssTaskKind, 7> taskKinds = {{
    {u"Pro Audio", 20},
    {u"Playback", 15},
    {u"Audio", 10},
    {u"Capture", 10},
    {u"Games", 5},
    {u"Distribution", 5},
    {u"Window Manager", 5},
}};

// A joined task remembers the thread and how it was scheduled before, to put it back.
struct MmcssTask final : KernelObject {
    pid_t thread = 0;
    int previousPolicy = SCHED_OTHER;
    sched_param previousParam{};
};

const MmcssTaskKind* findTask(LPCWSTR name)
{
    if (!name)
        return nullptr;
    for (const MmcssTaskKind& kind : taskKinds) {
        if (kind.name == std::u16string_view(name))
            return &kind;
    }
    return nullptr;
}

std::string asciiName(std::u16string_view name)
{
    return std::string(name.begin(), name.end());
}

}  // namespace

HANDLE AvSetMmThreadCharacteristicsW(LPCWSTR taskName, LPDWORD taskIndex)
{
    const MmcssTaskKind* kind = findTask(taskName);
    if (!kind || !taskIndex) {
        SetLastError(kind ? ERROR_INVALID_PARAMETER : ERROR_INVALID_TASK_NAME);
        return nullptr;
    }
    auto* task = new MmcssTask;
    task->thread = ::gettid();
    task->previousPolicy = ::sched_getscheduler(task->thread);
    ::sched_getparam(task->thread, &task->previousParam);
    // Real-time scheduling needs a privilege; without it the thread simply keeps its policy. A
    // task's boost is the joining thread's alone: the threads it starts (a codec's workers) run
    // at normal priority, so they do not inherit the policy.
    sched_param param{};
    param.sched_priority = kind->fifoPriority;
    ::sched_setscheduler(task->thread, SCHED_FIFO | SCHED_RESET_ON_FORK, &param);
    *taskIndex = static_cast<DWORD>(kind - taskKinds.data()) + 1;
    platform::detail::countMmcssJoin(asciiName(kind->name));
    return task;
}

BOOL AvRevertMmThreadCharacteristics(HANDLE handle)
{
    auto* task = handle ? dynamic_cast<MmcssTask*>(static_cast<KernelObject*>(handle)) : nullptr;
    if (!task) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (task->previousPolicy >= 0)
        ::sched_setscheduler(task->thread, task->previousPolicy, &task->previousParam);
    delete task;
    platform::detail::countMmcssRevert();
    return TRUE;
}

}  // namespace win
