// The gain the output is asked to apply: the user's volume, mute, AutoTrim and passthrough. The
// engine's PCM itself is never scaled, so a volume change costs the decode thread nothing.
#include <gtest/gtest.h>

#include <cmath>
#include <thread>

#include "tests/sound/engine/EngineRig.h"
#include "tests/sound/output/OutputRig.h"
#include "tests/support/Fixtures.h"

namespace Corvelane {
namespace {

using namespace CorvelaneTest;
using namespace std::chrono_literals;

bool waitForVolume(EngineRig& rig, float volume)
{
    return waitUntil([&] { return std::fabs(rig.output->volume() - volume) < 1e-6f; }, 5000ms);
}

TEST(OutputGain, VolumeTimesAutoTrimAndMute)
{
    EngineRig rig;
    rig.engine->setVolume(0.5f);
    rig.open(fixture("autotrim/peak-trim08.wav"));  // peak 1.2356875: AutoTrim 0.8
    EXPECT_TRUE(waitForVolume(rig, 0.4f)) << rig.output->volume();
    rig.engine->setMuted(true);
    EXPECT_EQ(rig.output->volume(), 0.0f);
    rig.engine->setMuted(false);
    EXPECT_NEAR(rig.output->volume(), 0.4f, 1e-6f);
    rig.engine->setVolume(1.7f);
    EXPECT_EQ(rig.engine->volume(), 1.0f);
    EXPECT_NEAR(rig.output->volume(), 0.8f, 1e-6f);
    rig.engine->close();
    EXPECT_EQ(rig.output->volume(), 1.0f);  // the trim went with the track
}

TEST(OutputGain, PassthroughGetsUnityWhateverTheVolume)
{
    EngineRig rig;
    rig.engine->setPassthroughAllowed(true);
    rig.engine->setVolume(0.3f);
    rig.open(fixture("sound/ac3-51.ac3"));
    ASSERT_TRUE(rig.engine->passthroughActive());
    EXPECT_EQ(rig.output->volume(), 1.0f);
    rig.engine->setMuted(true);
    EXPECT_EQ(rig.output->volume(), 1.0f);
    rig.playToEnd();
    const std::vector<std::uint8_t> mutedCapture = rig.output->lastCapture();
    rig.engine->setMuted(false);
    rig.engine->setVolume(1.0f);
    rig.playToEnd();
    EXPECT_EQ(rig.output->volume(), 1.0f);
    // The bursts reach the output as the spdif muxer made them, at every volume.
    EXPECT_TRUE(mutedCapture == rig.output->lastCapture());
    EXPECT_TRUE(mutedCapture == ffmpegBytes("-i " + shellQuote(fixture("sound/ac3-51.ac3").string()) + " -c copy -f spdif"));
}

TEST(OutputGain, VolumeChangesDuringPlayLeaveThePcmUntouched)
{
    EngineRig rig(FakeSoundOutput::Pace::RealTime, 4.0);
    rig.open(fixture("engine/clip48.flac"));
    std::string error;
    ASSERT_TRUE(rig.engine->startPlayback(error)) << error;
    std::atomic<bool> done{false};
    std::thread gui([&] {
        for (int i = 0; !done.load(); ++i) {
            rig.engine->setVolume(static_cast<float>(i % 10) / 10.0f);
            rig.engine->setMuted(i % 3 == 0);
            std::this_thread::sleep_for(1ms);
        }
    });
    const bool stopped = rig.waitForState(EngineState::Stopped, 20000ms);
    done.store(true);
    gui.join();
    ASSERT_TRUE(stopped);
    EXPECT_TRUE(rig.output->lastCapture() == referenceFrames(fixture("engine/clip48.flac")));
}

}  // namespace
}  // namespace Corvelane
