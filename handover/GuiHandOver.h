// Handing results from worker threads to the GUI thread. postToGui and postToGuiFor may be
// called from any thread; the results run on the GUI thread, in the order they were posted.
// Results posted after main closed the gate (the application object is about to go) are
// dropped. A result for an object goes through postToGuiFor with a guard made on the GUI thread
// (before the worker starts) and runs only while that object still exists.
#pragma once

#include <QPointer>

#include <functional>
#include <utility>

namespace CorvelaneVideo {

// Queues RESULT for the GUI thread unless the gate is closed or there is no application object.
void postToGui(std::function<void()> result);

// Queues RESULT (a callable or a member function pointer of Target) for the guarded object: on
// the GUI thread it is called with the object while the guard still holds it, else dropped.
template <typename Target, typename Result>
void postToGuiFor(QPointer<Target> guard, Result result)
{
    postToGui([guard = std::move(guard), result = std::move(result)]() mutable {
        if (guard)
            std::invoke(result, guard.data());
    });
}

// Called by main before the application object is destroyed; never opened again.
void closeGuiGate();

}  // namespace CorvelaneVideo
