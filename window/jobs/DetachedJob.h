// Background jobs of the window side: a detached thread whose results come back to the GUI
// thread. startDetachedJob runs on the GUI thread; postToGui may be called from any thread.
// Results posted after main closed the gate (the application object is about to go) are
// dropped; a result for a window or dialog checks its QPointer before touching it.
#pragma once

#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>

#include <functional>
#include <utility>

namespace CorvelaneVideo {

// Starts WORK on a detached thread; false when no thread could be started (the job did not run).
bool startDetachedJob(std::function<void()> work);

// Queues RESULT on the application object unless the gate is closed.
void postToGui(std::function<void()> result);

// Queues RESULT for the guarded window or dialog: it runs only while that still exists. The
// guard is made on the GUI thread when the job starts and copied into it.
template <typename Target, typename Result>
void postToGuiFor(QPointer<Target> guard, Result result)
{
    postToGui([guard = std::move(guard), result = std::move(result)]() mutable {
        if (guard)
            result(guard.data());
    });
}

// Called by main before the application object is destroyed; never opened again.
void closeGuiGate();

}  // namespace CorvelaneVideo
