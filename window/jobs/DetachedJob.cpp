#include "window/jobs/DetachedJob.h"

#include <mutex>
#include <system_error>
#include <thread>

namespace CorvelaneVideo {

namespace {

// Held while a result is queued, so closing the gate waits for a post under way.
std::mutex gateMutex;
bool gateOpen = true;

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
    // Taking the gate again on the GUI thread orders the result after everything its job wrote.
    QMetaObject::invokeMethod(
        app,
        [result = std::move(result)] {
            { std::lock_guard order(gateMutex); }
            result();
        },
        Qt::QueuedConnection);
}

void closeGuiGate()
{
    std::lock_guard lock(gateMutex);
    gateOpen = false;
}

}  // namespace CorvelaneVideo
