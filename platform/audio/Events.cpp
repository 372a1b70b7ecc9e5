/*
 * Builds Win32 events from a flag per event, guarded by one mutex and announced through one
 * condition variable. Setting an event raises its flag under the lock and wakes all waiters; each
 * then looks through its own handles and goes back to sleep if none is signalled. A wait on a
 * single handle is a wait on an array of one.
 */
#include "platform/audio/Events.h"

#include "platform/audio/detail/Backing.h"

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace win {

namespace {

// One lock and one condition for all events keeps waits on several handles simple; there are
// only a few events per stream and they fire at most once per device period.
std::mutex eventsMutex;
std::condition_variable eventsChanged;

struct Event : KernelObject {
    Event(bool manual, bool initial) : manualReset(manual), signalled(initial) {}
    bool manualReset;
    bool signalled;
};

Event* asEvent(HANDLE handle)
{
    // The handle was made from a KernelObject pointer, so it must go back through that same type
    // before the downcast.
    return static_cast<Event*>(static_cast<KernelObject*>(handle));
}

}  // namespace

HANDLE CreateEventW(void*, BOOL manualReset, BOOL initialState, LPCWSTR)
{
    if (detail::currentBacking()->failCreateEvent())
        return nullptr;
    return static_cast<KernelObject*>(new Event(manualReset != FALSE, initialState != FALSE));
}

BOOL SetEvent(HANDLE event)
{
    if (!event)
        return FALSE;
    {
        // Raising the flag under the lock closes the gap between a waiter's check and its sleep,
        // where a wake-up would be lost.
        std::lock_guard lock(eventsMutex);
        asEvent(event)->signalled = true;
    }
    eventsChanged.notify_all();
    return TRUE;
}

BOOL ResetEvent(HANDLE event)
{
    if (!event)
        return FALSE;
    std::lock_guard lock(eventsMutex);
    asEvent(event)->signalled = false;
    return TRUE;
}

DWORD WaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD milliseconds)
{
    if (count == 0 || !handles || waitAll)
        return WAIT_FAILED;
    for (DWORD i = 0; i < count; ++i)
        if (!handles[i])
            return WAIT_FAILED;
    // Runs with eventsMutex held. The lowest signalled index wins and only that event is consumed:
    // with handles 0 and 2 set, this returns WAIT_OBJECT_0 and leaves 2 for the next wait.
    auto takeSignalled = [&]() -> DWORD {
        for (DWORD i = 0; i < count; ++i) {
            Event* event = asEvent(handles[i]);
            if (event->signalled) {
                if (!event->manualReset)
                    event->signalled = false;
                return WAIT_OBJECT_0 + i;
            }
        }
        return WAIT_TIMEOUT;
    };
    // Fixed once, so wake-ups meant for other events don't lengthen the wait.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    std::unique_lock lock(eventsMutex);
    for (;;) {
        DWORD result = takeSignalled();
        if (result != WAIT_TIMEOUT)
            return result;
        // After a timeout the flags are checked once more, since an event may be set before the
        // lock is taken back.
        if (milliseconds == INFINITE)
            eventsChanged.wait(lock);
        else if (eventsChanged.wait_until(lock, deadline) == std::cv_status::timeout)
            return takeSignalled();
    }
}

DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds)
{
    return WaitForMultipleObjects(1, &handle, FALSE, milliseconds);
}

}  // namespace win
