/*
 * Writes a timestamped line to standard error as start-up steps are reached, if the trace macro is
 * on; otherwise beginStartTrace and markStartStep do nothing. Marks made before beginStartTrace
 * are dropped, and most steps are written once.
 */
#include "platform/trace/StartupTrace.h"

#include <atomic>
#include <cstdio>
#include <ctime>
#include <unistd.h>

namespace platform::trace {

namespace {

// HandOffReceived has to stay the highest step, and the names below must follow the order of the
// values, which index them.
constexpr int kStepCount = static_cast<int>(StartStep::HandOffReceived) + 1;

constexpr const char* kStepNames[kStepCount] = {
    "main",
    "program-loaded",
    "qt-up",
    "instance-checked",
    "hand-off-sent",
    "settings-read",
    "window-constructed",
    "window-shown",
    "gl-context",
    "shaders-ready",
    "probe",
    "decoder-open",
    "first-picture-decoded",
    "first-picture-presented",
    "hand-off-received",
};

[[maybe_unused]] std::atomic<bool> tracing{false};

[[maybe_unused]] bool markedBefore(StartStep step)
{
    static std::atomic<bool> marked[kStepCount];
    switch (step) {
    case StartStep::Probe:
        return false;
    // A newly opened decoder has first pictures of its own, so their marks are cleared and they
    // are traced again.
    case StartStep::DecoderOpen:
        marked[static_cast<int>(StartStep::FirstPictureDecoded)].store(false);
        marked[static_cast<int>(StartStep::FirstPicturePresented)].store(false);
        return false;
    default:
        // Tests and sets in one atomic step, so when two threads mark the same step only one
        // writes it.
        return marked[static_cast<int>(step)].exchange(true);
    }
}

}  // namespace

const char* startStepName(StartStep step)
{
    const int index = static_cast<int>(step);
    return index >= 0 && index < kStepCount ? kStepNames[index] : "?";
}

void beginStartTrace([[maybe_unused]] StartStep first)
{
#if CORVELANE_STARTUP_TRACE
    // Must come before the mark, which would otherwise be dropped.
    tracing.store(true);
    markStartStep(first);
#endif
}

void markStartStep([[maybe_unused]] StartStep step)
{
#if CORVELANE_STARTUP_TRACE
    // The flag is tested first so that an early mark does not use up its step.
    if (!tracing.load(std::memory_order_relaxed) || markedBefore(step))
        return;
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    char line[96];
    const int length = std::snprintf(line, sizeof line, "startup-trace: %s %lld.%09ld\n", startStepName(step),
                                     static_cast<long long>(now.tv_sec), now.tv_nsec);
    // One write per line, so marks of two threads never interleave.
    if (length > 0 && ::write(STDERR_FILENO, line, static_cast<std::size_t>(length)) < 0)
        return;
#endif
}

}  // namespace platform::trace
