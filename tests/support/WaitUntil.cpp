/*
 * Calls the condition on the caller's own thread, pausing 2 ms between tries, until it holds or
 * the scaled deadline has passed.
 */
#include "tests/support/WaitUntil.h"

#include "tests/support/Fixtures.h"

#include <QCoreApplication>
#include <QThread>

#include <thread>

namespace CorvelaneTest {

bool waitUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() +
                          std::chrono::duration_cast<std::chrono::steady_clock::duration>(timeout * timingScale());
    const QCoreApplication* app = QCoreApplication::instance();
    const bool deliversEvents = app && app->thread() == QThread::currentThread();
    // Asked before the clock is, so a condition that already holds succeeds even with a timeout of
    // zero.
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        if (deliversEvents)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

}  // namespace CorvelaneTest
