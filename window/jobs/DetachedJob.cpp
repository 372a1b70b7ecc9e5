#include "window/jobs/DetachedJob.h"

#include <deque>
#include <mutex>
#include <system_error>
#include <thread>

namespace CorvelaneVideo {

namespace {

// Results wait in an inbox of our own; the queued call that wakes the GUI thread carries none of
// them, so every hand-over goes through this mutex (and a sanitizer sees it). Never destroyed:
// detached jobs may still post after main has returned.
struct Gate {
    std::mutex mutex;
    bool open = true;
    std::deque<std::function<void()>> inbox;
};

Gate& gate()
{
    static Gate* made = new Gate;
    return *made;
}

void runOneResult()
{
    std::function<void()> result;
    {
        std::lock_guard lock(gate().mutex);
        if (gate().inbox.empty())
            return;
        result = std::move(gate().inbox.front());
        gate().inbox.pop_front();
    }
    result();
}

}  // namespace

bool startDetachedJob(std::function<void()> work)
{
    try {
        std::thread(std::move(work)).detach();
        return true;
    } catch (const std::system_error&) {
        return false;
    }
}

void postToGui(std::function<void()> result)
{
    std::lock_guard lock(gate().mutex);
    QCoreApplication* app = QCoreApplication::instance();
    if (!gate().open || !app)
        return;
    gate().inbox.push_back(std::move(result));
    QMetaObject::invokeMethod(app, &runOneResult, Qt::QueuedConnection);
}

void closeGuiGate()
{
    std::deque<std::function<void()>> dropped;
    std::lock_guard lock(gate().mutex);
    gate().open = false;
    dropped.swap(gate().inbox);
}

}  // namespace CorvelaneVideo
