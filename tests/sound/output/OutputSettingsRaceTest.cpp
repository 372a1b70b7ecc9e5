// The settings and read-outs from the GUI thread while the controlling thread starts a stream that
// hangs and then one on the fresh state that replaces it: no data race (ThreadSanitizer), and
// the fresh state keeps the volume set before.
#include "sound/output/OutputDeadlines.h"
#include "tests/sound/output/OutputRig.h"
#include "tests/sound/output/Sources.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace Corvelane;
using namespace CorvelaneTest;
using namespace std::chrono_literals;
namespace va = win::virtualaudio;

namespace {

std::chrono::milliseconds scaled(long milliseconds)
{
    return std::chrono::milliseconds(static_cast<long>(milliseconds * timingScale()));
}

va::Configuration startHangsOnce()
{
    va::Configuration configuration;
    configuration.endpoints.push_back(va::standardEndpoint("main", "Speakers"));
    configuration.hangs = {va::Call::Start};
    configuration.speed = 4.0;
    return configuration;
}

std::vector<std::uint8_t> constantDoubles(double value, std::size_t frames)
{
    std::vector<double> samples(frames * 2, value);
    std::vector<std::uint8_t> bytes(samples.size() * sizeof(double));
    std::memcpy(bytes.data(), samples.data(), bytes.size());
    return bytes;
}

// Gives the stuck start up, then starts again on the fresh state; true when that start played.
bool startStuckThenFresh(WasapiSharedBackend& backend, EngineSide& engine, std::string& error)
{
    EXPECT_FALSE(engine.start(backend, error));
    va::releaseHangs();
    EXPECT_TRUE(waitUntil([] { return va::hungCalls() == 0; }, 2000ms));
    return engine.start(backend, error);
}

}  // namespace

TEST(OutputSettingsRace, GuiCallsWhileAStuckStateIsReplaced)
{
    setOutputDeadlines({scaled(300), scaled(100), scaled(1500), scaled(300)});
    VirtualSound sound(startHangsOnce());
    EngineSide engine(48000, 2);
    engine.publish(pcmSource(48000, 2, 32, true, 0x3, false));
    engine.feed(constantDoubles(0.0, 48000 * 4), false);
    WasapiSharedBackend backend;

    std::atomic<bool> done{false};
    std::atomic<long> rounds{0};
    std::thread gui([&] {
        while (!done.load()) {
            backend.setVolume(0.5f);
            backend.setMode(OutputMode::Shared);
            backend.setDevice("main");
            (void)backend.mode();
            (void)backend.status();
            (void)backend.deviceName();
            (void)backend.bytesConsumed();
            (void)backend.underrunCount();
            rounds.fetch_add(1);
            std::this_thread::yield();
        }
    });

    std::string error;
    const bool played = startStuckThenFresh(backend, engine, error);
    EXPECT_TRUE(played) << error;
    EXPECT_TRUE(waitUntil([&] { return backend.bytesConsumed() > 0; }, 2000ms));
    backend.stop();
    done = true;
    gui.join();
    EXPECT_GT(rounds.load(), 0);
    EXPECT_EQ(engine.state(), EngineState::Stopped);
}

TEST(OutputSettingsRace, FreshStateKeepsTheVolume)
{
    setOutputDeadlines({scaled(300), scaled(100), scaled(1500), scaled(300)});
    VirtualSound sound(startHangsOnce());
    EngineSide engine(48000, 2);
    engine.publish(pcmSource(48000, 2, 32, true, 0x3, false));
    engine.feed(constantDoubles(0.5, 48000 / 2), true);
    WasapiSharedBackend backend;
    backend.setVolume(0.25f);

    std::string error;
    ASSERT_TRUE(startStuckThenFresh(backend, engine, error)) << error;
    ASSERT_TRUE(waitUntil([&] { return engine.state() == EngineState::Stopped; }, 5000ms));
    backend.stop();

    // The stream that played is the last capture; its float mix holds the samples at 0.25 gain.
    ASSERT_GE(sound.captureCount(), 1u);
    const std::vector<std::uint8_t> bytes = sound.captureBytes(sound.captureCount() - 1);
    ASSERT_GE(bytes.size(), 48000u * 2 * 4 / 4);
    float sample = 0.0f;
    std::memcpy(&sample, bytes.data() + 48000 / 8 * 2 * 4, sizeof sample);
    EXPECT_NEAR(sample, 0.125f, 1e-4);
}
