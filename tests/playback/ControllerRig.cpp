/*
 * Puts a PlaybackController on a sound backend and a recording sink, stores what its signals
 * report, and drives it by running a Qt event loop until a condition holds or time runs out.
 * Signals are connected in the constructors, before a file can be opened, so the lists start with
 * the first one. Afterwards consumedBeeps turns the bytes an output run took into beeps with a
 * number, a frame and a time. The event loop needs an application object to exist.
 */
#include "tests/playback/ControllerRig.h"

#include "platform/text/Paths.h"
#include "tests/support/Fixtures.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace CorvelaneTest {

using CorvelaneVideo::PlaybackController;

ControllerRig::ControllerRig()
{
    auto paced = std::make_unique<FakeSoundOutput>(FakeSoundOutput::Pace::RealTime);
    // Taken before the move below empties PACED; it stays valid only as long as the backend lives.
    output = paced.get();
    controller = std::make_unique<PlaybackController>(std::move(paced), &sink);
    recordSignals();
}

ControllerRig::ControllerRig(std::unique_ptr<Corvelane::IAudioBackend> sound)
{
    controller = std::make_unique<PlaybackController>(std::move(sound), &sink);
    recordSignals();
}

void ControllerRig::recordSignals()
{
    PlaybackController* c = controller.get();
    // The lambdas hold this, so the rig must stay at its address while the controller lives.
    // Having no context object, they run directly in the emitting thread.
    QObject::connect(c, &PlaybackController::stateChanged, [this](PlaybackController::State s) { states.push_back(s); });
    QObject::connect(c, &PlaybackController::positionChanged,
                     [this](double p) { positions.emplace_back(std::chrono::steady_clock::now(), p); });
    QObject::connect(c, &PlaybackController::errorOccurred, [this](QString m) { errors.push_back(m.toStdString()); });
    QObject::connect(c, &PlaybackController::problemObserved, [this](QString r) { problems.push_back(r.toStdString()); });
    QObject::connect(c, &PlaybackController::audioStreamChanged, [this](int s) { audioStreams.push_back(s); });
    QObject::connect(c, &PlaybackController::speedChanged, [this](double s) { speeds.push_back(s); });
    QObject::connect(c, &PlaybackController::finished, [this] { ++finished; });
    QObject::connect(c, &PlaybackController::soundSettingsRejected, [this] { ++rejected; });
    QObject::connect(c, &PlaybackController::soundFellBackToShared, [this] { ++fellBack; });
    QObject::connect(c, &PlaybackController::subtitlesChanged, [this] { ++subtitlesChanged; });
}

ControllerRig::~ControllerRig() = default;

bool ControllerRig::open(const std::string& fixtureName)
{
    const std::filesystem::path file = fixture(fixtureName);
    return controller->open(platform::pathToWide(file), openError);
}

namespace {

// A real event loop, as the program runs: the controller's precise timer fires on time.
void runLoop(const std::function<bool()>& done, int ms)
{
    QEventLoop loop;
    QTimer check;
    QObject::connect(&check, &QTimer::timeout, [&] {
        if (done())
            loop.quit();
    });
    check.start(2);
    // With the loop as context, a timeout still pending when DONE ends the wait early is dropped
    // along with the loop.
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

}  // namespace

// DONE is asked before, during and after the loop, so it must bear repeated calls. A condition
// that already holds returns without running events, and one met just at the timeout still counts.
bool ControllerRig::runUntil(const std::function<bool()>& done, int ms)
{
    if (!done())
        runLoop(done, static_cast<int>(ms * timingScale()));
    return done();
}

bool ControllerRig::playUntil(double seconds)
{
    const double from = controller->position();
    // The limit is the playback time left at normal speed plus 2 s: from 0.3 to 1.0 it is about
    // 2700 ms before scaling. At a slower speed it can run out first.
    return runUntil([&] { return controller->position() >= seconds; }, int((seconds - from) * 1000) + 2000);
}

void ControllerRig::run(int ms)
{
    runLoop([] { return false; }, ms);
}

double schedulingAllowanceMs()
{
    return sanitized() ? 100.0 : 15.0;
}

// Scans for the first loud frame after a silence, measures the pitch from there, then looks up
// when that frame was consumed. The run's format must have at least one channel.
std::vector<ConsumedBeep> consumedBeeps(const FakeSoundOutput::Run& run)
{
    std::vector<ConsumedBeep> beeps;
    const std::size_t channels = run.format.channels;
    const std::size_t frames = run.bytes.size() / (8 * channels);
    const double rate = run.format.sampleRate;
    // Reads the first channel only. The copy avoids reading a double from bytes that may not be
    // aligned for it.
    auto sample = [&](std::size_t frame) {
        double value = 0.0;
        std::memcpy(&value, run.bytes.data() + frame * channels * 8, 8);
        return value;
    };
    // Holds the last loud frame. Starting in silence lets a beep at frame 0 count.
    std::size_t silentSince = 0;
    bool inSilence = true;
    for (std::size_t i = 0; i < frames; ++i) {
        const bool loud = std::abs(sample(i)) > 1e-4;
        if (!loud) {
            // A new beep needs more than 0.1 s without a loud frame, 4800 frames at 48000 Hz, so
            // zero crossings and short gaps do not split one.
            if (!inSilence && i - silentSince > rate * 0.1)
                inSilence = true;
            continue;
        }
        silentSince = i;
        if (!inSilence)
            continue;
        inSilence = false;
        // The beep's frequency from the spacing of its sign changes over its loud span (longer or
        // shorter when stretched). The time stretcher may leave short quiet stretches inside a
        // beep: the typical spacing, not the count over the whole span, gives the frequency.
        std::size_t last = i;
        std::vector<double> spacings;
        std::size_t lastCrossing = 0;
        // The pitch scan stops after 5 ms without a loud frame, 240 frames at 48000 Hz. A longer
        // gap inside a beep shortens the measurement but adds no second beep.
        const std::size_t gap = std::size_t(rate * 0.005);
        for (std::size_t j = i + 1; j < frames && j - last < gap; ++j) {
            if (std::abs(sample(j)) > 1e-4)
                last = j;
            if ((sample(j) > 0) == (sample(j - 1) > 0))
                continue;
            // 0 means no crossing yet; real ones have an index of at least 1.
            if (lastCrossing != 0)
                spacings.push_back(double(j - lastCrossing));
            lastCrossing = j;
        }
        double hz = 0.0;
        if (!spacings.empty()) {
            std::vector<double> sorted = spacings;
            std::sort(sorted.begin(), sorted.end());
            // Spacings far from the median, such as those across a quiet stretch, are left out of
            // the mean. The median itself passes, so the count is never 0.
            const double median = sorted[sorted.size() / 2];
            double sum = 0.0;
            int count = 0;
            for (double spacing : spacings)
                if (spacing > 0.5 * median && spacing < 1.5 * median) {
                    sum += spacing;
                    ++count;
                }
            // A period has two sign changes: 40 frames apart at 48000 Hz gives 48000 / 80 = 600
            // Hz, which is second 1 below.
            hz = rate / (2.0 * sum / count);
        }
        ConsumedBeep beep;
        // Without a measured spacing hz is 0 and the result is -2.
        beep.second = int(std::lround((hz - 400.0) / 200.0));
        beep.frame = i;
        const std::size_t offset = i * channels * 8;
        // Offsets are in bytes. The last period starting at or before the beep wins, which relies
        // on the periods being in rising order.
        for (const FakeSoundOutput::Period& p : run.periods)
            if (p.offset <= offset)
                beep.at = p.at;
        beeps.push_back(beep);
    }
    return beeps;
}

}  // namespace CorvelaneTest
