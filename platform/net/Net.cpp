/*
 * Holds the process-wide quit flag and the count of calls now inside the network layer. CallGuard
 * objects keep the count, and quit waits for it to reach zero.
 */
#include "platform/net/Net.h"

#include "platform/net/detail/CallGuard.h"

#include <atomic>
#include <condition_variable>
#include <curl/curl.h>
#include <mutex>

namespace platform::net {

namespace {

struct Calls {
    std::mutex mutex;
    std::condition_variable left;
    int inside = 0;
};

Calls& calls()
{
    static Calls c;
    return c;
}

std::atomic<bool> quitFlag{false};

}  // namespace

void initialise()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

bool quitting()
{
    return quitFlag.load(std::memory_order_acquire);
}

bool quit(std::chrono::milliseconds wait)
{
    // Raised before the wait, so that calls already inside see it and leave; the other way round,
    // the wait could use up its whole time.
    quitFlag.store(true, std::memory_order_release);
    std::unique_lock lock(calls().mutex);
    return calls().left.wait_for(lock, wait, [] { return calls().inside == 0; });
}

CallGuard::CallGuard()
{
    std::lock_guard lock(calls().mutex);
    ++calls().inside;
}

CallGuard::~CallGuard()
{
    std::lock_guard lock(calls().mutex);
    if (--calls().inside == 0)
        calls().left.notify_all();
}

}  // namespace platform::net

namespace platform::net {

void clearQuit()
{
    freeAbandonedHandles();
    quitFlag.store(false, std::memory_order_release);
}

}  // namespace platform::net
