/*
 * Queues jobs under a mutex for one worker, which takes them from the front until it is told to
 * stop.
 */
#include "library/service/SerialJobs.h"

#include "platform/threads/StartThread.h"
#include "platform/threads/WinThreads.h"

#include <system_error>

namespace CorvelaneVideo {

SerialJobs::~SerialJobs()
{
    {
        std::lock_guard lock(mutex);
        // Set under the mutex, so the worker cannot miss it between testing its condition and
        // going to sleep.
        stopping = true;
    }
    wake.notify_all();
    if (worker.joinable())
        worker.join();
}

void SerialJobs::run(std::function<void()> job)
{
    if (!worker.joinable()) {
        try {
            worker = platform::startThread([this] { work(); });
        } catch (const std::system_error&) {
            job();
            return;
        }
    }
    {
        std::lock_guard lock(mutex);
        jobs.push_back(std::move(job));
    }
    wake.notify_one();
}

void SerialJobs::work()
{
    platform::setCurrentThreadName("library jobs");
    std::unique_lock lock(mutex);
    for (;;) {
        wake.wait(lock, [this] { return stopping || !jobs.empty(); });
        // Empty after the wait means stopping; jobs still queued at that point run first.
        if (jobs.empty())
            return;
        std::function<void()> job = std::move(jobs.front());
        jobs.pop_front();
        // Unlocked while the job runs, so run can queue more without waiting for it.
        lock.unlock();
        job();
        lock.lock();
    }
}

}  // namespace CorvelaneVideo
