/*
 * Holds the start hook in an atomic shared by the setter and new threads.
 */
#include "platform/threads/StartThread.h"

#include <atomic>

namespace platform {

namespace {
std::atomic<ThreadStartHook> startHook{nullptr};
}

void setThreadStartHook(ThreadStartHook hook)
{
    // Paired with the acquire load, this makes what the setter wrote earlier visible to the hook.
    startHook.store(hook, std::memory_order_release);
}

namespace detail {

void runThreadStartHook()
{
    if (ThreadStartHook hook = startHook.load(std::memory_order_acquire))
        hook();
}

}  // namespace detail

}  // namespace platform
