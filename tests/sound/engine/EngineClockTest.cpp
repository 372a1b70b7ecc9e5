// The clock at other speeds: the output plays stretched frames, so the position runs on to the
// start frame plus the stretched length of what remained, and stops there.
#include <gtest/gtest.h>

#include <cmath>

#include "tests/sound/cue/Album.h"
#include "tests/sound/engine/EngineRig.h"
#include "tests/support/Fixtures.h"

namespace Corvelane {
namespace {

using namespace CorvelaneTest;

// At the clip's 48 kHz this is 960 frames; the cue test works out its own margin from 44100
// instead.
constexpr double toleranceFrames = 0.020 * 48000;  // 20 ms

class EngineClockAtSpeed : public ::testing::TestWithParam<double> {};

TEST_P(EngineClockAtSpeed, ReachesTheStretchedDuration)
{
    const double speed = GetParam();
    EngineRig rig;
    rig.open(fixture("engine/clip48.flac"));
    // The speed is set before playToEnd starts the output, so no frame is played at another speed.
    rig.engine->decoders[0].setSpeed(speed);
    rig.playToEnd();
    const double played = static_cast<double>(rig.output->lastCapture().size() / stereoFrameBytes);
    // With 96000 clip frames, speed 0.5 expects 192000 output frames and speed 2.0 expects 48000.
    const double expected = static_cast<double>(clipFrames) / speed;
    EXPECT_NEAR(played, expected, toleranceFrames);
    EXPECT_NEAR(static_cast<double>(rig.engine->positionFrames()), expected, toleranceFrames);
    // The position may fall short of the stretched length by the tolerance, but it may not pass it
    // by even one frame.
    EXPECT_LE(rig.engine->positionFrames(), static_cast<std::uint64_t>(std::llround(expected)));
}

TEST_P(EngineClockAtSpeed, CountsFromASeekTarget)
{
    const double speed = GetParam();
    EngineRig rig;
    rig.open(fixture("engine/clip48.flac"));
    rig.engine->decoders[0].setSpeed(speed);
    std::string error;
    ASSERT_TRUE(rig.engine->seek(48000, error)) << error;
    rig.playToEnd();
    // Only what remains after the target is stretched: half speed ends near 48000 + 96000 =
    // 144000, double speed near 48000 + 24000 = 72000.
    EXPECT_NEAR(static_cast<double>(rig.engine->positionFrames()), 48000 + 48000 / speed, toleranceFrames);
}

TEST_P(EngineClockAtSpeed, ACueTrackEndsAtItsOwnEnd)
{
    const double speed = GetParam();
    TempDir dir;
    EngineRig rig;
    rig.open(trackRef(writeAlbumSheet(dir), 2));
    rig.engine->decoders[0].setSpeed(speed);
    rig.playToEnd();
    const double track = static_cast<double>(albumTrackTwoEnd - albumTrackTwoStart);
    const double played = static_cast<double>(rig.output->lastCapture().size() / stereoFrameBytes);
    // The margin is 882 frames, so a track that ran on into the next one would show up as too
    // long.
    EXPECT_NEAR(played, track / speed, 0.020 * 44100);
}

INSTANTIATE_TEST_SUITE_P(Speeds, EngineClockAtSpeed, ::testing::Values(0.5, 2.0),
                         [](const ::testing::TestParamInfo<double>& info) {
                             // GoogleTest allows no dot in a test name, so the speeds are spelled
                             // out.
                             return info.param < 1 ? std::string("HalfSpeed") : std::string("DoubleSpeed");
                         });

}  // namespace
}  // namespace Corvelane
