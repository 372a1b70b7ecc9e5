// Real-time playback of the A/V-sync clips: pictures against the sound the output consumed, the
// end rules and the position reports.
#include "tests/playback/ControllerRig.h"

#include "tests/support/Fixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

namespace CorvelaneTest {
namespace {

using CorvelaneVideo::PlaybackController;
using Clock = std::chrono::steady_clock;

double msBetween(Clock::time_point from, Clock::time_point to)
{
    return std::chrono::duration<double, std::milli>(to - from).count();
}

// Every beep consumed once, and picture 25k presented within the bound of the start of beep k
// as it was consumed (half a picture, the output's 10 ms period and 5 ms): the median offset
// within the bound itself, each picture within it and the scheduling allowance.
void expectInSync(const ControllerRig& rig, int fromSecond, int toSecond)
{
    const double d = 40.0;
    const double low = -(d / 2 + FakeSoundOutput::periodMs + 5.0);
    const double high = -d / 2 + 10.0;
    const double allowance = schedulingAllowanceMs();
    const std::vector<FakeSoundOutput::Run> runs = rig.output->runs();
    std::map<int, ConsumedBeep> beeps;
    for (const FakeSoundOutput::Run& run : runs)
        for (const ConsumedBeep& beep : consumedBeeps(run)) {
            EXPECT_EQ(beeps.count(beep.second), 0u) << "beep " << beep.second << " consumed twice";
            beeps[beep.second] = beep;
        }
    std::vector<double> offsets;
    for (int k = fromSecond; k <= toSecond; ++k) {
        ASSERT_EQ(beeps.count(k), 1u) << "beep " << k << " never consumed";
        const int picture = 25 * k;
        const auto shown = std::find_if(rig.sink.shown.begin(), rig.sink.shown.end(),
                                        [&](const RecordingSink::Shown& s) { return s.index == picture; });
        ASSERT_NE(shown, rig.sink.shown.end()) << "picture " << picture << " never shown";
        const double offset = msBetween(beeps[k].at, shown->at);
        if (k == 0) {
            // The first picture is shown at open, before play starts the sound.
            EXPECT_LT(offset, 0.0);
            continue;
        }
        offsets.push_back(offset);
        EXPECT_GE(offset, low - allowance) << "picture " << picture << " early";
        EXPECT_LE(offset, high + allowance) << "picture " << picture << " late";
    }
    ASSERT_FALSE(offsets.empty());
    std::sort(offsets.begin(), offsets.end());
    const double median = offsets[offsets.size() / 2];
    const double slack = sanitized() ? allowance : 0.0;
    EXPECT_GE(median, low - slack);
    EXPECT_LE(median, high + slack);
}

// Matroska, and MPEG-TS with AC-3 sound and its start at 1.4 s.
class PlaybackSync : public ::testing::TestWithParam<const char*> {};

TEST_P(PlaybackSync, PicturesMeetTheirBeepsAndTheEndIsExact)
{
    ControllerRig rig;
    ASSERT_TRUE(rig.open(GetParam())) << rig.openError;
    EXPECT_EQ(rig.controller->state, PlaybackController::Paused);
    ASSERT_TRUE(rig.runUntil([&] { return !rig.sink.shown.empty(); }, 2000));
    EXPECT_EQ(rig.sink.shown.front().index, 0);
    rig.controller->play();
    ASSERT_TRUE(rig.runUntil([&] { return rig.finished > 0; }, 12000));
    rig.run(100);

    EXPECT_EQ(rig.finished, 1);
    EXPECT_EQ(rig.controller->state, PlaybackController::Ended);
    EXPECT_EQ(rig.controller->position(), rig.controller->duration);
    EXPECT_NEAR(rig.controller->duration, 10.0, 0.05);
    EXPECT_LE(rig.controller->picturesDropped, sanitized() ? 15 : 2);
    EXPECT_FALSE(rig.sink.offGuiThread);
    expectInSync(rig, 0, 9);

    // Position reports about every 100 ms while playing.
    std::vector<double> gaps;
    for (std::size_t i = 1; i + 1 < rig.positions.size(); ++i)
        gaps.push_back(msBetween(rig.positions[i - 1].first, rig.positions[i].first));
    ASSERT_GT(gaps.size(), 60u);
    std::sort(gaps.begin(), gaps.end());
    // Every 25 ticks of 4 ms: never more often, and on a busy machine late ticks stretch it.
    EXPECT_GE(gaps[gaps.size() / 2], 85.0);
    EXPECT_LE(gaps[gaps.size() / 2], 100.0 + 40.0 * timingScale());
    EXPECT_EQ(rig.positions.back().second, rig.controller->duration);
}

INSTANTIATE_TEST_SUITE_P(Containers, PlaybackSync, ::testing::Values("playback/avsync.mkv", "playback/avsync.ts"));

TEST(PlaybackSync, PausedPlaybackReportsNoPosition)
{
    ControllerRig rig;
    ASSERT_TRUE(rig.open("playback/avsync4.mkv")) << rig.openError;
    rig.controller->play();
    rig.run(300);
    rig.controller->pause();
    const double at = rig.controller->position();
    const std::size_t reports = rig.positions.size();
    EXPECT_GT(reports, 0u);
    rig.run(400);
    EXPECT_EQ(rig.positions.size(), reports);
    EXPECT_EQ(rig.controller->position(), at);
    const std::size_t pictures = rig.sink.shown.size();
    rig.run(100);
    EXPECT_EQ(rig.sink.shown.size(), pictures);
}

TEST(PlaybackEnd, SoundOnlyEndsWithItsSound)
{
    ControllerRig rig;
    ASSERT_TRUE(rig.open("playback/sound.flac")) << rig.openError;
    EXPECT_FALSE(rig.controller->hasVideo);
    EXPECT_EQ(rig.sink.clears, 1);
    const auto began = Clock::now();
    rig.controller->play();
    ASSERT_TRUE(rig.runUntil([&] { return rig.finished > 0; }, 4000));
    const auto runs = rig.output->runs();
    ASSERT_FALSE(runs.empty());
    ASSERT_FALSE(runs.back().periods.empty());
    // Within 100 ms of the last sound the output took.
    EXPECT_LT(msBetween(runs.back().periods.back().at, Clock::now()), 100.0 * timingScale());
    EXPECT_NEAR(msBetween(began, Clock::now()), 2000.0, 150.0 * timingScale());
    EXPECT_EQ(rig.controller->position(), rig.controller->duration);
}

TEST(PlaybackEnd, VideoOnlyAtDoubleSpeedTakesHalfTheTime)
{
    ControllerRig rig;
    ASSERT_TRUE(rig.open("playback/video10.mkv")) << rig.openError;
    EXPECT_FALSE(rig.controller->hasAudio);
    rig.controller->setSpeed(2.0);
    ASSERT_TRUE(rig.runUntil([&] { return !rig.sink.shown.empty(); }, 2000));
    const auto began = Clock::now();
    rig.controller->play();
    ASSERT_TRUE(rig.runUntil([&] { return rig.finished > 0; }, 8000));
    EXPECT_NEAR(msBetween(began, Clock::now()), 5000.0, 150.0 * timingScale());
    EXPECT_EQ(rig.finished, 1);
}

class ShortSound : public ::testing::TestWithParam<const char*> {};

TEST_P(ShortSound, PicturesRunOnTheSteadyClockAfterTheSound)
{
    ControllerRig rig;
    ASSERT_TRUE(rig.open(GetParam())) << rig.openError;
    ASSERT_TRUE(rig.controller->hasAudio && rig.controller->hasVideo);
    rig.controller->play();
    ASSERT_TRUE(rig.runUntil([&] { return rig.finished > 0; }, 8000));
    EXPECT_EQ(rig.finished, 1);
    // No gap over two pictures between shown pictures after the first second.
    double worst = 0.0;
    for (std::size_t i = 1; i < rig.sink.shown.size(); ++i)
        if (rig.sink.shown[i].time > rig.sink.shown.front().time + 1.0)
            worst = std::max(worst, msBetween(rig.sink.shown[i - 1].at, rig.sink.shown[i].at));
    EXPECT_LT(worst, 80.0 + schedulingAllowanceMs());
    EXPECT_GE(rig.sink.shown.back().index, 123);
}

INSTANTIATE_TEST_SUITE_P(Containers, ShortSound,
                         ::testing::Values("playback/shortsound.mkv", "playback/shortsound.ts"));

}  // namespace
}  // namespace CorvelaneTest
