// The engine on the real WASAPI output over a virtual endpoint: the shared stream reaches the
// device as the mix format's floats, and a device that goes away is told from a play-out.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "sound/engine/AudioEngine.h"
#include "sound/output/WasapiSharedBackend.h"
#include "tests/sound/engine/EngineRig.h"
#include "tests/sound/output/OutputRig.h"
#include "tests/support/Fixtures.h"

namespace Corvelane {
namespace {

using namespace CorvelaneTest;
namespace va = win::virtualaudio;
using std::chrono::milliseconds;

va::Configuration speakersAt(double speed, std::int64_t invalidatedAfterFrames = -1)
{
    va::Endpoint endpoint = endpointAccepting("speakers", {});
    endpoint.mixRate = 48000;
    endpoint.invalidatedAfterFrames = invalidatedAfterFrames;
    va::Configuration configuration;
    configuration.endpoints.push_back(std::move(endpoint));
    configuration.speed = speed;
    return configuration;
}

// The shared stream's floats in CAPTURED against the engine's doubles in REFERENCE, after the
// leading silence of each.
void expectSameSound(const std::vector<std::uint8_t>& captured, const std::vector<std::uint8_t>& reference)
{
    std::vector<double> expected(reference.size() / 8);
    std::memcpy(expected.data(), reference.data(), expected.size() * 8);
    std::vector<float> capture(captured.size() / 4);
    std::memcpy(capture.data(), captured.data(), capture.size() * 4);
    // A busy machine may let the first device buffers go out silent before the ring fills.
    auto firstSound = [](const auto& samples) {
        std::size_t at = 0;
        while (at < samples.size() && samples[at] == 0)
            ++at;
        return at / 2 * 2;
    };
    ASSERT_GE(firstSound(capture), firstSound(expected));
    const std::size_t first = firstSound(capture) - firstSound(expected);
    ASSERT_GE(capture.size() - first, expected.size());
    double worst = 0.0;
    for (std::size_t i = 0; i < expected.size(); ++i)
        worst = std::max(worst, std::fabs(static_cast<double>(capture[first + i]) - expected[i]));
    EXPECT_LE(worst, 1e-7);
}

// The device's starts and stops in a stream's sidecar, in order.
std::vector<std::string> startsAndStops(const std::string& sidecar)
{
    std::vector<std::string> lines;
    std::istringstream in(sidecar);
    for (std::string line; std::getline(in, line);)
        if (line == "start" || line == "stop")
            lines.push_back(line);
    return lines;
}

TEST(EngineWasapi, ASharedStreamPlaysTheFileAndEnds)
{
    VirtualSound sound(speakersAt(2.0));
    AudioEngine engine(std::make_unique<WasapiSharedBackend>());
    std::string error;
    ASSERT_TRUE(engine.open(fixture("engine/clip48.flac"), error)) << error;
    ASSERT_TRUE(engine.startPlayback(error)) << error;
    ASSERT_TRUE(waitUntil([&] { return engine.state() == EngineState::Stopped; }, milliseconds(10000)));
    EXPECT_EQ(engine.positionFrames(), clipFrames);
    EXPECT_FALSE(engine.outputFailed());
    expectSameSound(sound.captureBytes(0), referenceFrames(fixture("engine/clip48.flac")));
    engine.stop();
}

// A seek while paused opens the new stream with the device stopped: it starts once, at the
// resume, and plays from the new position; nothing of it sounds before. In exclusive mode the
// stream gets its first buffer before it starts; that buffer waits for the resume too.
class PausedSeek : public ::testing::TestWithParam<OutputMode> {};

TEST_P(PausedSeek, KeepsTheDeviceSilentUntilTheResume)
{
    va::Configuration configuration = speakersAt(2.0);
    configuration.endpoints[0].exclusiveFormats = {va::Format{48000, 2, 16, 16}};
    VirtualSound sound(configuration);
    AudioEngine engine(std::make_unique<WasapiSharedBackend>());
    engine.setOutputMode(GetParam());
    std::string error;
    ASSERT_TRUE(engine.open(fixture("engine/clip48.flac"), error)) << error;
    ASSERT_TRUE(engine.startPlayback(error)) << error;
    ASSERT_TRUE(waitUntil([&] { return engine.state() == EngineState::Playing; }, milliseconds(5000)));
    engine.pause();
    ASSERT_TRUE(waitUntil([&] { return engine.state() == EngineState::Paused; }, milliseconds(5000)));
    constexpr std::uint64_t target = 48000;
    ASSERT_TRUE(engine.seek(target, error)) << error;
    EXPECT_EQ(engine.state(), EngineState::Paused);
    ASSERT_TRUE(engine.startPlayback(error)) << error;
    ASSERT_TRUE(waitUntil([&] { return engine.state() == EngineState::Stopped; }, milliseconds(10000)));
    EXPECT_FALSE(engine.outputFailed());
    engine.stop();

    ASSERT_EQ(sound.captureCount(), 2u);
    const bool shared = GetParam() == OutputMode::Shared;
    EXPECT_NE(sound.sidecar(1).find(shared ? "mode=shared" : "mode=exclusive"), std::string::npos);
    EXPECT_EQ(startsAndStops(sound.sidecar(1)), (std::vector<std::string>{"start", "stop"}));
    if (shared)
        expectSameSound(sound.captureBytes(1), referenceFrames(fixture("engine/clip48.flac"), target));
}

INSTANTIATE_TEST_SUITE_P(Modes, PausedSeek, ::testing::Values(OutputMode::Shared, OutputMode::Exclusive),
                         [](const auto& info) { return info.param == OutputMode::Shared ? "Shared" : "Exclusive"; });

TEST(EngineWasapi, ALostDeviceIsAFailedOutputWithItsText)
{
    VirtualSound sound(speakersAt(2.0, 4800));
    AudioEngine engine(std::make_unique<WasapiSharedBackend>());
    std::string error;
    ASSERT_TRUE(engine.open(fixture("engine/clip48.flac"), error)) << error;
    ASSERT_TRUE(engine.startPlayback(error)) << error;
    ASSERT_TRUE(waitUntil([&] { return engine.state() == EngineState::Stopped; }, milliseconds(5000)));
    EXPECT_TRUE(engine.outputFailed());
    EXPECT_EQ(engine.outputError(),
              "The audio stream stopped by itself (error 0x88890004): the device was lost, changed its format or "
              "was taken by another program. Device: Test output speakers");
    EXPECT_LT(engine.positionFrames(), clipFrames);
    engine.stop();
}

}  // namespace
}  // namespace Corvelane
