#include "platform/crash/detail/CrashState.h"

#include "platform/crash/TestSeam.h"
#include "platform/crash/detail/SignalContext.h"

#include <cstring>
#include <unistd.h>

namespace platform::detail {

const CrashSignal crashSignals[5] = {
    {SIGSEGV, win::EXCEPTION_ACCESS_VIOLATION},    {SIGBUS, win::EXCEPTION_ACCESS_VIOLATION},
    {SIGILL, win::EXCEPTION_ILLEGAL_INSTRUCTION},  {SIGFPE, win::EXCEPTION_INT_DIVIDE_BY_ZERO},
    {SIGABRT, win::STATUS_FATAL_APP_EXIT},
};

namespace {

win::DWORD exceptionCodeFor(int signal)
{
    for (const CrashSignal& crash : crashSignals) {
        if (crash.number == signal)
            return crash.exceptionCode;
    }
    return 0;
}

// The default action, taken once the handler returns: the process dies of its signal, so that
// whoever waits for it (a shell, a debugger, the tests) sees the real cause.
void restoreDefaultAndRaise(int signal)
{
    struct sigaction fallback;
    std::memset(&fallback, 0, sizeof fallback);
    fallback.sa_handler = SIG_DFL;
    ::sigaction(signal, &fallback, nullptr);
    ::raise(signal);
}

}  // namespace

void crashSignalHandler(int signal, siginfo_t* info, void* context)
{
    win::EXCEPTION_RECORD record;
    record.ExceptionCode = exceptionCodeFor(signal);
    record.ExceptionAddress = reinterpret_cast<void*>(programCounter(context));
    if (record.ExceptionCode == win::EXCEPTION_ACCESS_VIOLATION && info) {
        // Read or write is not known here; the address touched is.
        record.NumberParameters = 2;
        record.ExceptionInformation[1] = reinterpret_cast<win::ULONG_PTR>(info->si_addr);
    }
    win::CONTEXT state;
    state.signalNumber = signal;
    state.signalInfo = info;
    state.signalContext = context;
    win::EXCEPTION_POINTERS pointers{&record, &state};
    if (win::LPTOP_LEVEL_EXCEPTION_FILTER filter = installedFilter.load(std::memory_order_acquire))
        filter(&pointers);
    if (injectedFault.load(std::memory_order_relaxed) == int(seam::CrashFault::afterFilter))
        faultHere();
    restoreDefaultAndRaise(signal);
}

}  // namespace platform::detail
