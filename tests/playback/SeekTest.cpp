// Seeks, the key-frame snapping table, frame steps and speeds on real clips.
#include "tests/playback/ControllerRig.h"

#include "tests/support/Fixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace CorvelaneTest {
namespace {

using CorvelaneVideo::PlaybackController;

int lastShown(const ControllerRig& rig)
{
    return rig.sink.shown.empty() ? -1 : rig.sink.shown.back().index;
}

bool shownAfter(ControllerRig& rig, std::size_t before)
{
    return rig.runUntil([&] { return rig.sink.shown.size() > before; }, 3000);
}

// A clip and an exact seek target on it: Matroska with key frames every 2 s, and MPEG-TS (its
// pictures 5.3 ms after its start of 1.4 s) with a key frame every second, whose demuxer seeks
// to any packet; the targets lie between key frames.
struct ExactSeekCase {
    const char* name;
    const char* clip;
    double target;
};

void PrintTo(const ExactSeekCase& c, std::ostream* out)
{
    *out << c.name;
}

class PausedExactSeek : public ::testing::TestWithParam<ExactSeekCase> {};
class PlayingExactSeek : public ::testing::TestWithParam<ExactSeekCase> {};

TEST_P(PausedExactSeek, ShowsThePictureAtTheTarget)
{
    const ExactSeekCase& c = GetParam();
    ControllerRig rig;
    ASSERT_TRUE(rig.open(c.clip)) << rig.openError;
    ASSERT_TRUE(shownAfter(rig, 0));
    rig.controller->seekMode = 1;
    const std::size_t before = rig.sink.shown.size();
    rig.controller->seek(c.target);
    ASSERT_TRUE(shownAfter(rig, before));
    const double firstPicture = rig.sink.shown.front().time;
    EXPECT_EQ(rig.sink.shown[before].index, int(std::ceil((c.target - firstPicture - 0.001) * 25)));
    EXPECT_NEAR(rig.controller->position(), c.target, 1e-6);
    EXPECT_EQ(rig.positions.back().second, c.target);
    rig.run(100);
    EXPECT_EQ(rig.sink.shown.size(), before + 1);
}

TEST_P(PlayingExactSeek, KeepsTheSoundInSync)
{
    const ExactSeekCase& c = GetParam();
    ControllerRig rig;
    ASSERT_TRUE(rig.open(c.clip)) << rig.openError;
    rig.controller->play();
    rig.run(300);
    rig.controller->seek(c.target);
    ASSERT_TRUE(rig.runUntil([&] { return rig.finished > 0; }, 5000));
    // The run after the seek starts at the target: its beeps are those of the whole seconds after it.
    const auto runs = rig.output->runs();
    const auto beeps = consumedBeeps(runs.back());
    ASSERT_EQ(beeps.size(), std::size_t(4 - int(std::ceil(c.target))));
    for (std::size_t i = 0; i < beeps.size(); ++i)
        EXPECT_EQ(beeps[i].second, int(std::ceil(c.target)) + int(i));
    // The sound decoder lands its seek a few milliseconds off the frame asked for; the pictures
    // are judged against where the sound really was, so that error is taken out here.
    const double landingMs = (double(beeps.back().frame) - (beeps.back().second - c.target) * 48000.0) / 48.0;
    EXPECT_LT(std::abs(landingMs), 25.0);
    for (const ConsumedBeep& beep : beeps) {
        const auto shown = std::find_if(rig.sink.shown.begin(), rig.sink.shown.end(),
                                        [&](const RecordingSink::Shown& s) { return s.index == 25 * beep.second; });
        ASSERT_NE(shown, rig.sink.shown.end());
        const double offset = std::chrono::duration<double, std::milli>(shown->at - beep.at).count() + landingMs;
        EXPECT_GE(offset, -35.0 - schedulingAllowanceMs());
        EXPECT_LE(offset, -10.0 + schedulingAllowanceMs());
    }
}

std::string caseName(const ::testing::TestParamInfo<ExactSeekCase>& info)
{
    return info.param.name;
}

INSTANTIATE_TEST_SUITE_P(Clips, PausedExactSeek,
                         ::testing::Values(ExactSeekCase{"matroska", "playback/avsync4.mkv", 3.7},
                                           ExactSeekCase{"ts_first_group", "playback/avsync4.ts", 0.5},
                                           ExactSeekCase{"ts_between_key_frames", "playback/avsync4.ts", 1.3},
                                           ExactSeekCase{"ts_last_group", "playback/avsync4.ts", 3.7}),
                         caseName);

INSTANTIATE_TEST_SUITE_P(Clips, PlayingExactSeek,
                         ::testing::Values(ExactSeekCase{"matroska_key_frame", "playback/avsync4.mkv", 2.0},
                                           ExactSeekCase{"ts_between_key_frames", "playback/avsync4.ts", 1.3},
                                           ExactSeekCase{"ts_last_groups", "playback/avsync4.ts", 2.7}),
                         caseName);

TEST(Seek, PastTheEndEndsWithoutFinishedAndPlayStartsAgain)
{
    ControllerRig rig;
    ASSERT_TRUE(rig.open("playback/avsync4.mkv")) << rig.openError;
    rig.controller->play();
    rig.run(200);
    rig.controller->seek(rig.controller->duration + 10.0);
    EXPECT_EQ(rig.controller->state, PlaybackController::Ended);
    EXPECT_EQ(rig.controller->position(), rig.controller->duration);
    rig.run(200);
    EXPECT_EQ(rig.finished, 0);
    rig.controller->play();
    EXPECT_EQ(rig.controller->state, PlaybackController::Playing);
    EXPECT_LT(rig.controller->position(), 0.1);
    const std::size_t before = rig.sink.shown.size();
    ASSERT_TRUE(shownAfter(rig, before));
    EXPECT_LT(rig.sink.shown[before].index, 25);  // from the start, not from the end at 100
}

TEST(Seek, NegativeAndNonFiniteTargets)
{
    ControllerRig rig;
    ASSERT_TRUE(rig.open("playback/avsync4.mkv")) << rig.openError;
    rig.controller->seek(2.0);
    rig.controller->seek(std::numeric_limits<double>::quiet_NaN());
    rig.controller->seek(std::numeric_limits<double>::infinity());
    EXPECT_EQ(rig.controller->state, PlaybackController::Paused);
    EXPECT_NEAR(rig.controller->position(), 2.0, 1e-6);
    rig.controller->seek(-3.0);
    EXPECT_EQ(rig.controller->position(), 0.0);
}

// The snapping table on a clip with key frames at 0, 10 and 30 s only.
struct SnapCase {
    int mode;
    double from;
    double target;
    double expected;
};

class Snapping : public ::testing::TestWithParam<SnapCase> {};

TEST_P(Snapping, LandsWhereTheModeSays)
{
    const SnapCase c = GetParam();
    ControllerRig rig;
    ASSERT_TRUE(rig.open("playback/keys60.mkv")) << rig.openError;
    rig.controller->seekMode = 1;
    rig.controller->seek(c.from);
    rig.controller->seekMode = c.mode;
    rig.controller->seek(c.target);
    EXPECT_NEAR(rig.positions.back().second, c.expected, 1e-3);
    const std::size_t before = rig.sink.shown.size();
    ASSERT_TRUE(rig.runUntil([&] { return !rig.sink.shown.empty() && std::abs(rig.sink.shown.back().time - c.expected) < 0.02; }, 5000))
        << "last shown " << (rig.sink.shown.empty() ? -1.0 : rig.sink.shown.back().time) << " after " << before;
}

INSTANTIATE_TEST_SUITE_P(Table, Snapping, ::testing::Values(
    SnapCase{2, 0.0, 15.0, 10.0},    // Fast: back to the key frame
    SnapCase{2, 0.0, 45.0, 30.0},    // 15 s back: within reach
    SnapCase{2, 0.0, 55.0, 55.0},    // 25 s back: too far, no snapping
    SnapCase{2, 12.0, 15.0, 15.0},   // forward, the key frame behind the position: no snapping
    SnapCase{2, 20.0, 12.0, 10.0},   // backward: snaps
    SnapCase{1, 0.0, 15.0, 15.0},    // Exact never snaps
    SnapCase{0, 0.0, 15.0, 15.0}));  // Automatic snaps only on network paths

TEST(FrameStep, ForwardThenBackInEveryMode)
{
    for (const int mode : {1, 2, 0}) {
        SCOPED_TRACE(mode);
        ControllerRig rig;
        ASSERT_TRUE(rig.open("playback/avsync.mkv")) << rig.openError;
        rig.controller->seekMode = 1;
        rig.controller->seek(4.0);
        ASSERT_TRUE(rig.runUntil([&] { return lastShown(rig) == 100; }, 3000));
        rig.controller->seekMode = mode;
        // A forward step shows what is queued: give the decoder time to queue the next picture.
        rig.run(200);
        rig.controller->stepFrame(1);
        EXPECT_EQ(lastShown(rig), 101);
        EXPECT_NEAR(rig.positions.back().second, 101 / 25.0, 1e-6);
        const std::size_t before = rig.sink.shown.size();
        rig.controller->stepFrame(-1);
        ASSERT_TRUE(shownAfter(rig, before));
        EXPECT_EQ(lastShown(rig), 100);
        EXPECT_EQ(rig.controller->state, PlaybackController::Paused);
    }
}

TEST(FrameStep, BackRightAfterOpenShowsTheFirstPicture)
{
    ControllerRig rig;
    ASSERT_TRUE(rig.open("playback/avsync4.mkv")) << rig.openError;
    ASSERT_TRUE(shownAfter(rig, 0));
    rig.controller->stepFrame(-1);
    ASSERT_TRUE(shownAfter(rig, 1));
    EXPECT_EQ(lastShown(rig), 0);
}

TEST(Speed, ClampedIgnoredWhenUnchangedOrNotFinite)
{
    ControllerRig rig;
    rig.controller->setSpeed(10.0);
    EXPECT_EQ(rig.controller->speed, 4.0);
    rig.controller->setSpeed(4.0000000001);
    rig.controller->setSpeed(std::numeric_limits<double>::quiet_NaN());
    rig.controller->setSpeed(-std::numeric_limits<double>::infinity());
    EXPECT_EQ(rig.speeds, std::vector<double>{4.0});
    rig.controller->setSpeed(0.1);
    EXPECT_EQ(rig.controller->speed, 0.25);
}

class SpeedPlay : public ::testing::TestWithParam<double> {};

TEST_P(SpeedPlay, BeepsStayAlignedAtTheSpeed)
{
    const double speed = GetParam();
    ControllerRig rig;
    ASSERT_TRUE(rig.open("playback/avsync.mkv")) << rig.openError;
    rig.controller->setSpeed(speed);
    ASSERT_TRUE(shownAfter(rig, 0));
    const auto began = std::chrono::steady_clock::now();
    rig.controller->play();
    const double expected = 10.0 / speed;
    ASSERT_TRUE(rig.runUntil([&] { return rig.finished > 0; }, int(expected * 1000) + 3000));
    const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    // The start and the end each take a tick or two; a busy machine may add a little more.
    EXPECT_NEAR(took, expected, (0.15 + 0.01 * expected) * timingScale());
    EXPECT_EQ(rig.finished, 1);
    const auto runs = rig.output->runs();
    const auto beeps = consumedBeeps(runs.back());
    ASSERT_EQ(beeps.size(), 10u);
    for (int k = 0; k < 10; ++k)
        EXPECT_EQ(beeps[std::size_t(k)].second, k);
    for (const ConsumedBeep& beep : beeps) {
        const auto shown = std::find_if(rig.sink.shown.begin(), rig.sink.shown.end(),
                                        [&](const RecordingSink::Shown& s) { return s.index == 25 * beep.second; });
        ASSERT_NE(shown, rig.sink.shown.end());
        const double offset = std::chrono::duration<double, std::milli>(shown->at - beep.at).count();
        // One picture lasts 40 ms / speed on the wall; the stretcher blurs a beep's onset by up
        // to one of its 30 ms windows.
        const double d = 40.0 / speed;
        const double window = 30.0 + schedulingAllowanceMs();
        EXPECT_GE(offset, -(d / 2 + FakeSoundOutput::periodMs + 5.0 + window)) << beep.second;
        EXPECT_LE(offset, -d / 2 + 10.0 + window) << beep.second;
    }
}

INSTANTIATE_TEST_SUITE_P(Speeds, SpeedPlay, ::testing::Values(0.5, 2.0));

}  // namespace
}  // namespace CorvelaneTest
