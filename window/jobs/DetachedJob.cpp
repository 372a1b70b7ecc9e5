/*
 * Runs a function on its own detached thread and reports a failed thread start as false.
 */
#include "window/jobs/DetachedJob.h"

#include <system_error>
#include <thread>

namespace CorvelaneVideo {

bool startDetachedJob(std::function<void()> work)
{
    try {
        std::thread(std::move(work)).detach();
        return true;
    } catch (const std::system_error&) {
        return false;
    }
}

}  // namespace CorvelaneVideo
