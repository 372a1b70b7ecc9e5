// AutoTrim: a track whose decoded peak is above full scale is lowered to a -0.1 dBFS peak once
// its scan is back, and only while it is the open track.
#include <gtest/gtest.h>

#include <cmath>
#include <thread>

#include "tests/sound/engine/EngineRig.h"
#include "tests/sound/output/OutputRig.h"
#include "tests/support/DsdWriter.h"
#include "tests/support/Fixtures.h"

namespace Corvelane {
namespace {

using namespace CorvelaneTest;
using namespace std::chrono_literals;

const std::string trimLine = "Peak +1.94 dBFS: the level is lowered by 2.04 dB so that the track does not clip";
constexpr float trimmed = 0.98855f / 1.25f;

bool waitForVolume(EngineRig& rig, float volume)
{
    return waitUntil([&] { return std::fabs(rig.output->volume() - volume) < 1e-6f; }, 10000ms);
}

TEST(AutoTrim, APeakOfOnePointTwoFiveIsLoweredAndLogged)
{
    EngineRig rig;
    const std::string mark = logMark();
    rig.open(fixture("autotrim/peak125.wav"));
    ASSERT_TRUE(waitForVolume(rig, trimmed)) << rig.output->volume();
    EXPECT_NEAR(rig.output->volume(), 0.79084f, 1e-5f);
    // The line follows the gain on the scan thread.
    EXPECT_TRUE(waitUntil([&] { return !logMessagesSince(mark, "autotrim").empty(); }, 10000ms));
    EXPECT_EQ(logMessagesSince(mark, "autotrim"), std::vector<std::string>{trimLine});
}

TEST(AutoTrim, FullScaleAndDsdAreLeftAlone)
{
    TempDir dir;
    writeDsf(dir / "tone.dsf", 2822400, modulateTones(2822400, 100000, {1000.0, 1000.0}, 0.6));
    for (const std::filesystem::path& file : {fixture("autotrim/peak1.wav"), dir / "tone.dsf"}) {
        EngineRig rig;
        const std::string mark = logMark();
        rig.open(file);
        // The scan of a short file is back long before this; it can only fail to show a fault.
        std::this_thread::sleep_for(std::chrono::duration<double, std::milli>(300.0 * timingScale()));
        EXPECT_EQ(rig.output->volume(), 1.0f) << file;
        EXPECT_TRUE(logMessagesSince(mark, "autotrim").empty()) << file;
    }
}

TEST(AutoTrim, ReopeningTrimsAtOnceFromTheCache)
{
    EngineRig rig;
    const std::string first = logMark();
    rig.open(fixture("autotrim/peak125.wav"));
    ASSERT_TRUE(waitUntil([&] { return !logMessagesSince(first, "autotrim").empty(); }, 10000ms));
    rig.open(fixture("engine/clip48.flac"));
    EXPECT_EQ(rig.output->volume(), 1.0f);
    const std::string mark = logMark();
    rig.open(fixture("autotrim/peak125.wav"));
    // No wait: the cached peak is applied on the opening thread, inside open.
    EXPECT_NEAR(rig.output->volume(), trimmed, 1e-6f);
    EXPECT_EQ(logMessagesSince(mark, "autotrim"), std::vector<std::string>{trimLine});
}

// B opened while A's long scan runs: A's result, when it comes back, never trims B.
TEST(AutoTrim, ALateResultNeverTrimsTheNextTrack)
{
    EngineRig rig;
    rig.open(fixture("autotrim/long.mp3"));  // its peak is above 1 as well, and its scan takes a while
    std::this_thread::sleep_for(10ms);
    rig.open(fixture("autotrim/peak125.wav"));
    ASSERT_TRUE(waitForVolume(rig, trimmed));
    // Long enough for A's scan to come back in the plain build; B's trim must stay.
    std::this_thread::sleep_for(std::chrono::duration<double, std::milli>(700.0 * timingScale()));
    EXPECT_NEAR(rig.output->volume(), trimmed, 1e-6f);
    rig.open(fixture("autotrim/long.mp3"));
    EXPECT_TRUE(waitUntil([&] { return rig.output->volume() < 0.9f && std::fabs(rig.output->volume() - trimmed) > 1e-3f; },
                          std::chrono::milliseconds(static_cast<int>(20000 * timingScale()))));
}

TEST(AutoTrim, DestroyingTheEngineMidScanReturnsPromptly)
{
    auto rig = std::make_unique<EngineRig>();
    rig->open(fixture("autotrim/long.mp3"));
    std::this_thread::sleep_for(30ms);
    const auto before = std::chrono::steady_clock::now();
    rig.reset();
    const auto took = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - before).count();
    EXPECT_LT(took, 100.0 * timingScale());
}

}  // namespace
}  // namespace Corvelane
