#include "handover/GuiHandOver.h"

#include <QCoreApplication>
#include <QEvent>
#include <QObject>

#include <deque>
#include <mutex>

namespace CorvelaneVideo {

namespace {

// Results wait in an inbox of our own and the event that wakes the GUI thread carries none of
// them: Qt's event queue hands over through locks a sanitizer cannot see, this mutex through one
// it can. Never destroyed: detached jobs may still post after main has returned.
struct Gate {
    std::mutex mutex;
    bool open = true;
    std::deque<std::function<void()>> inbox;
    QObject* waker = nullptr;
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

// Lives on the application's thread and runs one result per wake-up, first taking the mutex the
// poster held. Nothing of ours reads the object or the event before that.
class Waker : public QObject {
protected:
    void customEvent(QEvent*) override { runOneResult(); }
};

constexpr QEvent::Type wakeType = QEvent::User;

// Under the gate's mutex. Made by whichever thread posts first, then moved to the GUI thread.
QObject* wakerOn(QCoreApplication* app)
{
    if (!gate().waker) {
        gate().waker = new Waker;
        gate().waker->moveToThread(app->thread());
    }
    return gate().waker;
}

}  // namespace

void postToGui(std::function<void()> result)
{
    std::lock_guard lock(gate().mutex);
    QCoreApplication* app = QCoreApplication::instance();
    if (!gate().open || !app)
        return;
    gate().inbox.push_back(std::move(result));
    // Qt makes and frees the event itself (clone): the application's event filters read its type
    // on the GUI thread before the mutex is taken, so no write of ours may be in it.
    QCoreApplication::postEvent(wakerOn(app), QEvent(wakeType).clone());
}

void closeGuiGate()
{
    std::deque<std::function<void()>> dropped;
    std::lock_guard lock(gate().mutex);
    gate().open = false;
    dropped.swap(gate().inbox);
}

}  // namespace CorvelaneVideo
