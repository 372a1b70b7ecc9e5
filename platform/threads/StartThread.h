// Starting a std::thread through the platform layer, so that tests can make a start fail the way
// the system does when it has no threads left, and so that every thread the program starts runs
// the start hook (the crash layer's alternate signal stack) first. Any thread may call it.
#pragma once

#include <functional>
#include <thread>
#include <utility>

namespace platform {

// Runs on each new thread started through startThread, before its work. Set once at start-up,
// before the program starts threads of its own; null runs nothing.
using ThreadStartHook = void (*)();
void setThreadStartHook(ThreadStartHook hook);

namespace detail {
// Throws std::system_error (resource_unavailable_try_again) when the seam says this start fails.
void checkThreadStart();
void runThreadStartHook();
}

// As std::thread's constructor: throws std::system_error when the thread cannot be started.
template <typename Work>
std::thread startThread(Work&& work)
{
    detail::checkThreadStart();
    return std::thread([work = std::forward<Work>(work)]() mutable {
        detail::runThreadStartHook();
        std::invoke(work);
    });
}

}  // namespace platform
