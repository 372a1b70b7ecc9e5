// The engine on the real WASAPI output over a virtual endpoint: the shared stream reaches the
// device as the mix format's floats, and a device that goes away is told from a play-out.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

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

    const std::vector<std::uint8_t> reference = referenceFrames(fixture("engine/clip48.flac"));
    const std::vector<std::uint8_t> captured = sound.captureBytes(0);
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
    engine.stop();
}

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
