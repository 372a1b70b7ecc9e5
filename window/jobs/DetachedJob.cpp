#include "window/jobs/DetachedJob.h"

#include <deque>
#include <mutex>
#include <system_error>
#include <thread>

namespace CorvelaneVideo {

namespace {

// Results wait in an inbox of our own; the queued call that wakes the GUI thread carries none of
// them, so every hand-over goes through this mutex (and a sanitizer sees it).
std::mutex gateMutex;
bool gateOpen = true;
std::deque<std::function<void()>> inbox;

void runOneResult()
{
    std::function<void()> result;
    {
        std::lock_guard lock(gateMutex);
        if (inbox.empty())
            return;
        result = std::move(inbox.front());
        inbox.pop_front();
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
    std::lock_guard lock(gateMutex);
    QCoreApplication* app = QCoreApplication::instance();
    if (!gateOpen || !app)
        return;
    inbox.push_back(std::move(result));
    QMetaObject::invokeMethod(app, &runOneResult, Qt::QueuedConnection);
}

void closeGuiGate()
{
    std::deque<std::function<void()>> dropped;
    std::lock_guard lock(gateMutex);
    gateOpen = false;
    dropped.swap(inbox);
}

}  // namespace CorvelaneVideo
