// Starting a std::thread through the platform layer, so that tests can make a start fail the way
// the system does when it has no threads left. Any thread may call it.
#pragma once

#include <thread>
#include <utility>

namespace platform {

namespace detail {
// Throws std::system_error (resource_unavailable_try_again) when the seam says this start fails.
void checkThreadStart();
}

// As std::thread's constructor: throws std::system_error when the thread cannot be started.
template <typename Work>
std::thread startThread(Work&& work)
{
    detail::checkThreadStart();
    return std::thread(std::forward<Work>(work));
}

}  // namespace platform
