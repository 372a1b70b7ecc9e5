// The Windows thread calls the program makes: MMCSS tasks, thread priorities and the winmm timer
// period looked up at run time. Each call acts on the calling thread (GetCurrentThread); any
// thread may call them. Thread names are this program's own readable call.
#pragma once

#include "platform/text/WinModules.h"
#include "platform/text/WinTypes.h"

#include <string>
#include <string_view>

namespace win {

using LPDWORD = DWORD*;
using MMRESULT = UINT;

constexpr int THREAD_PRIORITY_IDLE = -15;
constexpr int THREAD_PRIORITY_LOWEST = -2;
constexpr int THREAD_PRIORITY_BELOW_NORMAL = -1;
constexpr int THREAD_PRIORITY_NORMAL = 0;
constexpr int THREAD_PRIORITY_ABOVE_NORMAL = 1;
constexpr int THREAD_PRIORITY_HIGHEST = 2;
constexpr int THREAD_PRIORITY_TIME_CRITICAL = 15;
constexpr int THREAD_MODE_BACKGROUND_BEGIN = 0x00010000;
constexpr int THREAD_MODE_BACKGROUND_END = 0x00020000;

constexpr MMRESULT TIMERR_NOERROR = 0;
constexpr MMRESULT TIMERR_NOCANDO = 97;

HANDLE GetCurrentThread();

// Only the calling thread's pseudo-handle is accepted. A raise the system refuses (no
// privilege) leaves the priority as it is and still succeeds, as the call does on Windows.
BOOL SetThreadPriority(HANDLE thread, int priority);

// "Playback" and "Pro Audio" (and the other standard task names) give a task handle; the thread
// runs SCHED_FIFO when the system permits it, else unchanged. Unknown names: null with
// ERROR_INVALID_TASK_NAME. Revert restores the thread's previous scheduling and frees the handle.
HANDLE AvSetMmThreadCharacteristicsW(LPCWSTR taskName, LPDWORD taskIndex);
BOOL AvRevertMmThreadCharacteristics(HANDLE task);

// "winmm.dll" is known, with "timeBeginPeriod" and "timeEndPeriod" (unless a test says winmm is
// missing), found through GetProcAddress. The timer-period calls succeed for periods of 1 ms and
// more; they are counted. Any other "NAME.dll" is one of the program's own modules, looked for
// in the program's folder as the shared object "libNAME.so"; it stays loaded until the process
// ends (FreeLibrary leaves it). Not found: null with ERROR_MOD_NOT_FOUND.
HMODULE LoadLibraryW(LPCWSTR fileName);
BOOL FreeLibrary(HMODULE module);
MMRESULT timeBeginPeriod(UINT period);
MMRESULT timeEndPeriod(UINT period);

}  // namespace win

namespace platform {

// Names the calling thread for debuggers and `top` (cut to the system's 15 bytes).
void setCurrentThreadName(std::string_view name);
std::string currentThreadName();

}  // namespace platform
