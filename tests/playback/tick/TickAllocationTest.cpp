// The tick allocates nothing: paused (at rest), playing on the sound clock or the wall clock, with
// pictures presented, with a subtitle track whose time it moves, and with the once-a-second
// stutter check. Counted from the tick timer's event to a slot run after the controller's; ticks
// that report something (a state change, an error, a problem) may allocate and are left out.
#include "playback/controller/PlaybackController.h"
#include "platform/text/Paths.h"
#include "tests/fakes/FakeSoundOutput.h"
#include "tests/playback/tick/AllocationCounter.h"
#include "tests/support/Fixtures.h"

#include <QEvent>
#include <QEventLoop>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>

namespace CorvelaneTest {
namespace {

using CorvelaneVideo::PlaybackController;

// Keeps nothing: a sink that allocated would be counted as the tick's.
class QuietSink : public CorvelaneVideo::IVideoSink {
public:
    void presentFrame(const CorvelaneVideo::VideoFrame&) override { ++pictures; }
    void clearPicture() override {}
    void setSubtitleTrack(std::shared_ptr<CorvelaneVideo::SubtitleTrackData> handed) override
    {
        track = std::move(handed);
    }
    void setSubtitleTime(double) override { ++subtitleTimes; }

    long pictures = 0;
    long subtitleTimes = 0;
    std::shared_ptr<CorvelaneVideo::SubtitleTrackData> track;
};

// Switches counting on when the tick's timer event arrives and off in a slot connected after the
// controller's tick, and sums the allocations of the quiet ticks.
class TickCounter : public QObject {
public:
    explicit TickCounter(PlaybackController& controller)
    {
        for (QTimer* timer : controller.findChildren<QTimer*>())
            if (timer->interval() == 4 && timer->timerType() == Qt::PreciseTimer)
                tickTimer_ = timer;
        if (!tickTimer_)
            return;
        tickTimer_->installEventFilter(this);
        QObject::connect(tickTimer_, &QTimer::timeout, this, [this] { endTick(); });
        const auto reported = [this] { eventful_ = true; };
        QObject::connect(&controller, &PlaybackController::stateChanged, this, reported);
        QObject::connect(&controller, &PlaybackController::errorOccurred, this, reported);
        QObject::connect(&controller, &PlaybackController::problemObserved, this, reported);
        QObject::connect(&controller, &PlaybackController::finished, this, reported);
        QObject::connect(&controller, &PlaybackController::subtitlesChanged, this, reported);
    }

    bool found() const { return tickTimer_ != nullptr; }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == tickTimer_ && event->type() == QEvent::Timer && counting) {
            eventful_ = false;
            before_ = allocationsCounted();
            countAllocations(true);
        }
        return false;
    }

    bool counting = false;
    long quietTicks = 0;
    long allocations = 0;

private:
    void endTick()
    {
        countAllocations(false);
        if (!counting || eventful_)
            return;
        ++quietTicks;
        allocations += allocationsCounted() - before_;
    }

    QTimer* tickTimer_ = nullptr;
    long before_ = 0;
    bool eventful_ = false;
};

void runEventLoop(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

struct TickCase {
    const char* name;
    const char* file;
    bool play;
    bool subtitles;
};

void PrintTo(const TickCase& c, std::ostream* out)
{
    *out << c.name;
}

class TickAllocations : public ::testing::TestWithParam<TickCase> {};

TEST_P(TickAllocations, NoTickAllocates)
{
    const TickCase& c = GetParam();
    QuietSink sink;
    auto controller = std::make_unique<PlaybackController>(std::make_unique<CorvelaneTest::FakeSoundOutput>(CorvelaneTest::FakeSoundOutput::Pace::RealTime, 1.0, CorvelaneTest::FakeSoundOutput::Keep::Nothing), &sink);
    TickCounter counter(*controller);
    ASSERT_TRUE(counter.found());
    std::string error;
    ASSERT_TRUE(controller->open(platform::pathToWide(fixture(c.file)), error)) << error;
    if (c.subtitles) {
        ASSERT_TRUE(controller->addSubtitleFile(platform::pathToWide(fixture("playback/only.srt")), error))
            << error;
    }
    // The first picture and the sound's start are events of their own.
    runEventLoop(300);
    if (c.play)
        controller->play();
    runEventLoop(300);

    counter.counting = true;
    // Over a second: the stutter check, which reads its counters once a second, runs inside;
    // paused, over a resting tick's two seconds.
    runEventLoop(c.play ? 1300 : 2300);
    counter.counting = false;

    // Paused with nothing due, the tick rests: one tick in two seconds, which allocates nothing
    // either.
    EXPECT_GE(counter.quietTicks, c.play ? 100 : 1);
    EXPECT_EQ(counter.allocations, 0) << "over " << counter.quietTicks << " ticks";
    if (c.play && std::string(c.file) != "playback/sound.flac") {
        EXPECT_GT(sink.pictures, 20);
    }
    if (c.subtitles) {
        EXPECT_GE(sink.subtitleTimes, counter.quietTicks);
    }
    controller.reset();
}

INSTANTIATE_TEST_SUITE_P(Cases, TickAllocations,
                         ::testing::Values(TickCase{"paused", "playback/avsync4.mkv", false, false},
                                           TickCase{"sound clock", "playback/avsync4.mkv", true, false},
                                           TickCase{"subtitles", "playback/avsync4.mkv", true, true},
                                           TickCase{"wall clock", "playback/video10.mkv", true, false},
                                           TickCase{"sound only", "playback/sound.flac", true, false}));

}  // namespace
}  // namespace CorvelaneTest
