// The tests' one wait for a condition that another thread, a timer or a queued call makes true.
// Any thread; on the thread of a Qt application it also delivers that thread's events while it
// waits, so queued results and timers reach the test.
#pragma once

#include <chrono>
#include <functional>

namespace CorvelaneTest {

// Polls CONDITION until it holds or TIMEOUT (a minute unless given) has passed, stretched by
// timingScale() in the sanitizer builds as every timed bound of the tests is; returns the
// condition's last answer.
bool waitUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout);

inline bool waitUntil(const std::function<bool()>& condition, int timeoutMs = 60000)
{
    return waitUntil(condition, std::chrono::milliseconds(timeoutMs));
}

}  // namespace CorvelaneTest
