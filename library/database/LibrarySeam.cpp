/*
 * Holds one observer and one busy timeout for the whole process, set through the seam functions
 * and read through the detail functions, under one mutex. Each read takes the value of that
 * moment, so a later change does not reach a timeout already returned.
 */
#include "library/database/TestSeam.h"
#include "library/database/detail/LibrarySeamState.h"

#include <mutex>

namespace CorvelaneVideo {

namespace {

constexpr int defaultBusyTimeout = 3000;

struct SeamState {
    std::mutex mutex;
    std::function<void(sqlite3*, bool)> observer;
    int busyTimeout = defaultBusyTimeout;
};

SeamState& state()
{
    static SeamState instance;
    return instance;
}

}  // namespace

namespace seam {

void observeConnections(std::function<void(sqlite3*, bool)> observer)
{
    std::lock_guard lock(state().mutex);
    state().observer = std::move(observer);
}

void setBusyTimeout(int milliseconds)
{
    std::lock_guard lock(state().mutex);
    state().busyTimeout = milliseconds;
}

void resetLibrarySeam()
{
    std::lock_guard lock(state().mutex);
    state().observer = nullptr;
    state().busyTimeout = defaultBusyTimeout;
}

}  // namespace seam

namespace detail {

int libraryBusyTimeout()
{
    std::lock_guard lock(state().mutex);
    return state().busyTimeout;
}

void announceConnection(sqlite3* connection, bool opened)
{
    std::function<void(sqlite3*, bool)> observer;
    {
        // Copied under the lock and called after it is released: the mutex is not recursive, so an
        // observer that calls a seam function would otherwise lock it twice.
        std::lock_guard lock(state().mutex);
        observer = state().observer;
    }
    if (observer)
        observer(connection, opened);
}

}  // namespace detail

}  // namespace CorvelaneVideo
