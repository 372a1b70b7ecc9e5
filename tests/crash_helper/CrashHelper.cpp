// A stand-in for the program's start-up as far as the crash handler goes: it installs the handler
// with the data folder from CORVELANE_DATA_DIR, as main does, then crashes the way its argument
// says ("--crash-test" as main does it, or "--crash-mode=NAME"). The crash functions stay out of
// line with plain external names, so the tests can find their address ranges in the symbol table.
#include "platform/crash/TestSeam.h"
#include "platform/threads/StartThread.h"
#include "platform/text/Unicode.h"
#include "reports/CrashHandler.h"
#include "reports/CrashTest.h"

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <pthread.h>
#include <string_view>
#include <thread>
#include <vector>

extern "C" {

volatile int crashHelperDepthLimit = 1 << 30;

[[gnu::noinline]] void crashHelperNullWrite()
{
    void* volatile nowhere = nullptr;
    *static_cast<volatile int*>(nowhere) = 0;
}

[[gnu::noinline]] int crashHelperDivide(int value)
{
    volatile int zero = 0;
    return value / zero;
}

[[gnu::noinline]] void crashHelperTrap()
{
    __builtin_trap();
}

[[gnu::noinline]] int crashHelperRecurse(int depth)
{
    volatile char frame[1024];
    frame[0] = char(depth);
    if (depth >= crashHelperDepthLimit)
        return frame[0];
    return crashHelperRecurse(depth + 1) + frame[0];
}

}  // extern "C"

namespace {

std::atomic<bool> stop{false};

void loopInLibrary(int kind)
{
    unsigned round = 0;
    while (!stop.load(std::memory_order_relaxed)) {
        if (kind == 0) {
            std::vector<char*> blocks;
            for (int i = 0; i < 64; ++i)
                blocks.push_back(static_cast<char*>(std::malloc(std::size_t(16 + 97 * i))));
            for (char* block : blocks)
                std::free(block);
        } else if (kind == 1) {
            std::printf("round %u %f\n", round, round * 0.5);
        } else {
            const std::time_t now = std::time(nullptr) + round;
            std::localtime(&now);
        }
        ++round;
    }
}

// Threads that stay inside the C library's locks while the crash happens.
std::vector<std::thread> startBusyThreads()
{
    std::vector<std::thread> threads;
    for (int kind = 0; kind < 3; ++kind)
        threads.push_back(platform::startThread([kind] { loopInLibrary(kind); }));
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    return threads;
}

void crashTwoThreadsAtOnce()
{
    std::atomic<int> ready{0};
    auto crash = [&] {
        ready.fetch_add(1);
        while (ready.load() < 2) {
        }
        crashHelperNullWrite();
    };
    std::thread first = platform::startThread(crash);
    std::thread second = platform::startThread(crash);
    first.join();
    second.join();
}

void onWorker(void (*work)())
{
    platform::startThread(work).join();
}

int crash(std::string_view mode)
{
    if (mode == "worker-null-write") {
        onWorker(&crashHelperNullWrite);
    } else if (mode == "two-threads") {
        crashTwoThreadsAtOnce();
    } else if (mode == "abort") {
        std::abort();
    } else if (mode == "divide-by-zero") {
        return crashHelperDivide(7);
    } else if (mode == "trap") {
        crashHelperTrap();
    } else if (mode == "stack-overflow") {
        return crashHelperRecurse(0);
    } else if (mode == "worker-stack-overflow") {
        onWorker([] { crashHelperRecurse(0); });
    } else if (mode == "fault-in-dump-writer") {
        platform::seam::setCrashFault(platform::seam::CrashFault::inDumpWriter);
        CorvelaneVideo::raiseCrashTest();
    } else if (mode == "fault-after-filter") {
        platform::seam::setCrashFault(platform::seam::CrashFault::afterFilter);
        CorvelaneVideo::raiseCrashTest();
    } else if (mode == "busy") {
        auto threads = startBusyThreads();
        CorvelaneVideo::raiseCrashTest();
    } else if (mode == "busy-interrupted") {
        // The crash signal lands on a thread somewhere inside malloc, printf or localtime.
        auto threads = startBusyThreads();
        for (std::thread& thread : threads)
            ::pthread_kill(thread.native_handle(), SIGSEGV);
        for (std::thread& thread : threads)
            thread.join();
    } else {
        std::fprintf(stderr, "unknown crash mode\n");
        return 2;
    }
    return 3;  // the crash did not happen
}

}  // namespace

int main(int argc, char** argv)
{
    const char* folder = std::getenv("CORVELANE_DATA_DIR");
    if (!folder) {
        std::fprintf(stderr, "CORVELANE_DATA_DIR is not set\n");
        return 2;
    }
    CorvelaneVideo::installCrashHandler(platform::utf8ToWide(folder), "2.2.0");
    for (int i = 1; i < argc; ++i) {
        if (std::string_view(argv[i]) == "--crash-test")
            CorvelaneVideo::raiseCrashTest();
    }
    constexpr std::string_view modeOption = "--crash-mode=";
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument(argv[i]);
        if (argument.starts_with(modeOption))
            return crash(argument.substr(modeOption.size()));
    }
    return 0;
}
