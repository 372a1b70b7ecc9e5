/*
 * Runs a job on a detached thread and turns a failure to start one into a false result.
 */
#include "ui/jobs/DetachedJob.h"

#include "platform/threads/StartThread.h"

#include <system_error>

namespace CorvelaneVideo {

bool startDetachedJob(std::function<void()> work)
{
    try {
        platform::startThread(std::move(work)).detach();
        return true;
    } catch (const std::system_error&) {
        return false;
    }
}

}  // namespace CorvelaneVideo
