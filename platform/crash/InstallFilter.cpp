#include "platform/crash/WinCrash.h"

#include "platform/crash/detail/CrashState.h"
#include "platform/threads/StartThread.h"

#include <cstring>
#include <ctime>
#include <sys/mman.h>
#include <unistd.h>

namespace platform::detail {

namespace {

// Room for the filter's buffers and the dump writer's reads, past the system's minimum.
constexpr std::size_t altStackBytes = 128 * 1024;

// The calling thread's alternate stack: a guard page below it catches an overflow of the
// handler itself. Released when the thread ends.
struct AltStack {
    void* mapping = nullptr;
    std::size_t mappingBytes = 0;

    void install()
    {
        stack_t current{};
        if (mapping || ::sigaltstack(nullptr, &current) != 0 || !(current.ss_flags & SS_DISABLE))
            return;
        const std::size_t page = std::size_t(::sysconf(_SC_PAGESIZE));
        mappingBytes = altStackBytes + page;
        mapping = ::mmap(nullptr, mappingBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK, -1, 0);
        if (mapping == MAP_FAILED) {
            mapping = nullptr;
            return;
        }
        ::mprotect(mapping, page, PROT_NONE);
        stack_t stack{};
        stack.ss_sp = static_cast<char*>(mapping) + page;
        stack.ss_size = altStackBytes;
        if (::sigaltstack(&stack, nullptr) != 0) {
            ::munmap(mapping, mappingBytes);
            mapping = nullptr;
        }
    }

    ~AltStack()
    {
        if (!mapping)
            return;
        stack_t off{};
        off.ss_flags = SS_DISABLE;
        ::sigaltstack(&off, nullptr);
        ::munmap(mapping, mappingBytes);
    }
};

long currentUtcOffset()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    return ::localtime_r(&now, &local) ? local.tm_gmtoff : 0;
}

}  // namespace

void giveCurrentThreadAltStack()
{
    thread_local AltStack stack;
    stack.install();
}

}  // namespace platform::detail

namespace win {

LPTOP_LEVEL_EXCEPTION_FILTER SetUnhandledExceptionFilter(LPTOP_LEVEL_EXCEPTION_FILTER filter)
{
    using namespace platform::detail;
    utcOffsetSeconds.store(currentUtcOffset(), std::memory_order_relaxed);
    const LPTOP_LEVEL_EXCEPTION_FILTER previous = installedFilter.exchange(filter, std::memory_order_acq_rel);
    giveCurrentThreadAltStack();
    platform::setThreadStartHook(&giveCurrentThreadAltStack);
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_sigaction = &crashSignalHandler;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    // While the handler runs, a second fault on its own thread takes the default action at once.
    sigemptyset(&action.sa_mask);
    for (const CrashSignal& crash : crashSignals)
        sigaddset(&action.sa_mask, crash.number);
    for (const CrashSignal& crash : crashSignals)
        ::sigaction(crash.number, &action, nullptr);
    return previous;
}

}  // namespace win
