// A deliberate race through Qt's event queue: a worker keeps posting functions to the GUI thread,
// and each post moves a tally that counts into a plain integer, which the first posted function
// reads on the GUI thread. One side of the race runs inside invokeMethod, the other inside Qt's
// event loop. Built with the test executables' suppressions, it passes only when ThreadSanitizer
// reports the race, so a suppression wide enough to hide our posted functions fails it.
#include <QCoreApplication>
#include <QMetaObject>

#include <atomic>
#include <cstdio>
#include <thread>

namespace {

int moves = 0;  // deliberately unsynchronised
std::atomic<bool> haveRead{false};

// Counts every move the post makes of the function that holds it, on the posting thread.
struct Tally {
    Tally() = default;
    Tally(Tally&&) noexcept { ++moves; }
    Tally(const Tally&) { ++moves; }
};

void postReader(QCoreApplication* app)
{
    QMetaObject::invokeMethod(
        app,
        [app, tally = Tally()] {
            if (haveRead.exchange(true))
                return;
            std::printf("canary: the posted function read %d moves\n", moves);
            app->quit();
        },
        Qt::QueuedConnection);
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // The posts after the first one race with its read.
    std::thread worker([&app] {
        while (!haveRead)
            postReader(&app);
    });
    app.exec();
    worker.join();
    return 0;
}
