// The crash layer's process-wide state: written by SetUnhandledExceptionFilter on the GUI thread
// before any signal handler is installed, read by the handler on the crashing thread.
#pragma once

#include "platform/crash/WinCrash.h"

#include <atomic>
#include <csignal>

namespace platform::detail {

extern std::atomic<win::LPTOP_LEVEL_EXCEPTION_FILTER> installedFilter;
extern std::atomic<long> utcOffsetSeconds;
// A platform::seam::CrashFault, as set by the test seam.
extern std::atomic<int> injectedFault;

// A store through a null pointer to volatile, which the compiler keeps.
void faultHere();

// The signals the filter stands in for and the exception code each one gives.
struct CrashSignal {
    int number;
    win::DWORD exceptionCode;
};
extern const CrashSignal crashSignals[5];

void crashSignalHandler(int signal, siginfo_t* info, void* context);

// Gives the calling thread an alternate signal stack, freed when the thread ends; a thread that
// has one already keeps it.
void giveCurrentThreadAltStack();

}  // namespace platform::detail
