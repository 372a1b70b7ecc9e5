// What the crash filter reads: written by installCrashHandler on the GUI thread before the filter
// is installed, read only by the filter on the crashing thread; the writer fields are the
// filter's own synchronisation between crashing threads.
#pragma once

#include "platform/crash/WinCrash.h"

#include <atomic>
#include <cstddef>

namespace CorvelaneVideo::detail {

constexpr std::size_t storedFolderUnits = 260;
constexpr std::size_t storedVersionBytes = 32;
// How long a second crashing thread waits for the first one's files before it lets the
// process die all the same.
constexpr win::DWORD writerWaitMilliseconds = 30000;

struct CrashHandlerState {
    char16_t dataFolder[storedFolderUnits] = {};  // cut to 259 units, zero-terminated
    char version[storedVersionBytes] = {};        // cut to 31 bytes, zero-terminated
    std::atomic<win::DWORD> writerThread{0};      // the thread writing the crash files, 0 before
    std::atomic<bool> writerDone{false};
};

extern CrashHandlerState crashHandlerState;

// The unhandled-exception filter: writes the dump, the crash text and the marker once.
win::LONG writeCrashReport(win::EXCEPTION_POINTERS* exceptionInfo);

}  // namespace CorvelaneVideo::detail
