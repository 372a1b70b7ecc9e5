// The tick while a paused playback waits for nothing: it rests, and whatever gives it work (a
// seek, a frame step, a subtitle track, play) is shown as soon as it was before. The ticks are
// counted by the subtitle time the tick hands the sink while a track is selected.
#include "tests/playback/ControllerRig.h"

#include "platform/text/Paths.h"
#include "tests/support/Fixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>

namespace CorvelaneTest {
namespace {

using CorvelaneVideo::PlaybackController;
using Clock = std::chrono::steady_clock;

// What "at once" allows: the 4 ms tick, the decoding of one small picture and a busy machine.
// A resting tick comes two seconds apart.
int promptlyMs()
{
    return static_cast<int>(120 * timingScale());
}

double millisecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// A paused playback of the A/V-sync clip with the one-cue subtitle file selected, its first
// picture shown and the tick at rest; returns right after a resting tick.
void openAndRest(ControllerRig& rig)
{
    ASSERT_TRUE(rig.open("playback/avsync.mkv")) << rig.openError;
    std::string error;
    ASSERT_TRUE(rig.controller->addSubtitleFile(platform::pathToWide(fixture("playback/only.srt")), error)) << error;
    ASSERT_TRUE(rig.runUntil([&] { return !rig.sink.shown.empty(); }, 3000));
    rig.run(300);
    const std::size_t ticks = rig.sink.subtitleTimes.size();
    ASSERT_TRUE(rig.runUntil([&] { return rig.sink.subtitleTimes.size() > ticks; }, 3000));
}

TEST(RestingTick, PausedWithNothingDueTheTickWakesEveryTwoSeconds)
{
    ControllerRig rig;
    openAndRest(rig);
    rig.sink.subtitleTimes.clear();
    rig.run(4500);
    // At 4 ms that would be 1125 ticks.
    EXPECT_LE(rig.sink.subtitleTimes.size(), 4u);
    EXPECT_GE(rig.sink.subtitleTimes.size(), 1u);
    // Playing, the tick runs at its pace again at once.
    rig.controller->play();
    rig.sink.subtitleTimes.clear();
    rig.run(200);
    EXPECT_GE(rig.sink.subtitleTimes.size(), static_cast<std::size_t>(25 / timingScale()));
}

TEST(RestingTick, APausedSeekShowsItsPictureAtOnce)
{
    ControllerRig rig;
    openAndRest(rig);
    rig.controller->seekMode = 1;
    const std::size_t before = rig.sink.shown.size();
    const Clock::time_point asked = Clock::now();
    rig.controller->seek(4.0);
    ASSERT_TRUE(rig.runUntil([&] { return rig.sink.shown.size() > before; }, 3000));
    EXPECT_LT(millisecondsSince(asked), promptlyMs());
    EXPECT_EQ(rig.sink.shown.back().index, 100);
}

TEST(RestingTick, PausedFrameStepsShowAtOnce)
{
    ControllerRig rig;
    openAndRest(rig);
    const int first = rig.sink.shown.back().index;
    // Forward: the queued picture, and the subtitles follow the clock to it.
    rig.sink.subtitleTimes.clear();
    Clock::time_point asked = Clock::now();
    rig.controller->stepFrame(1);
    EXPECT_EQ(rig.sink.shown.back().index, first + 1);
    ASSERT_TRUE(rig.runUntil([&] { return !rig.sink.subtitleTimes.empty(); }, 1000));
    EXPECT_LT(millisecondsSince(asked), promptlyMs());
    EXPECT_NEAR(rig.sink.subtitleTimes.back(), rig.sink.shown.back().time, 1e-6);
    // Back: a seek whose picture the tick shows, once the tick rests again.
    rig.run(300);
    const std::size_t ticks = rig.sink.subtitleTimes.size();
    ASSERT_TRUE(rig.runUntil([&] { return rig.sink.subtitleTimes.size() > ticks; }, 3000));
    const std::size_t before = rig.sink.shown.size();
    asked = Clock::now();
    rig.controller->stepFrame(-1);
    ASSERT_TRUE(rig.runUntil([&] { return rig.sink.shown.size() > before; }, 3000));
    EXPECT_LT(millisecondsSince(asked), promptlyMs());
    EXPECT_EQ(rig.sink.shown.back().index, first);
}

// An embedded track read by its loader while paused reaches the sink with the paused picture's
// time.
TEST(RestingTick, ASubtitleTrackLoadedWhilePausedShowsAtOnce)
{
    ControllerRig rig;
    ASSERT_TRUE(rig.open("subtitles/long.mkv")) << rig.openError;
    ASSERT_TRUE(rig.runUntil([&] { return !rig.sink.shown.empty(); }, 3000));
    rig.controller->seekMode = 1;
    rig.controller->seek(30.5);
    ASSERT_TRUE(rig.runUntil([&] { return rig.sink.shown.back().time >= 30.5; }, 3000));
    rig.run(2200);
    const Clock::time_point asked = Clock::now();
    ASSERT_TRUE(rig.controller->selectSubtitleTrack(1));
    // The time of the picture the seek showed, just ahead of the clock.
    ASSERT_FALSE(rig.sink.subtitleTimes.empty());
    EXPECT_NEAR(rig.sink.subtitleTimes.back(), rig.sink.shown.back().time, 1e-6);
    ASSERT_TRUE(rig.runUntil(
        [&] {
            const auto& track = rig.sink.track;
            return track && std::any_of(track->cues.begin(), track->cues.end(),
                                        [](const auto& cue) { return cue.start <= 30.5 && cue.end > 30.5; });
        },
        3000));
    EXPECT_LT(millisecondsSince(asked), 1000 * timingScale());
}

}  // namespace
}  // namespace CorvelaneTest
