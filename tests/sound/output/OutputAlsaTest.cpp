// The ALSA backing, through ALSA's own null and file plugins: what the output writes reaches the
// PCM's file unchanged, in shared and in exclusive mode.
#include "platform/audio/AlsaTestDevice.h"
#include "tests/sound/output/OutputRig.h"
#include "tests/sound/output/Sources.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace Corvelane;
using namespace CorvelaneTest;
using namespace std::chrono_literals;

namespace {

class AlsaDevice {
public:
    explicit AlsaDevice(std::string exclusivePcm = "exclusive")
    {
        win::alsaaudio::TestDevice device;
        device.configuration = "pcm.sink { type null }\n"
                               "pcm.shared { type file slave.pcm sink file \"" + (dir_ / "shared.raw").string() +
                               "\" format raw }\n"
                               "pcm.exclusive { type file slave.pcm sink file \"" + (dir_ / "exclusive.raw").string() +
                               "\" format raw }\n";
        device.sharedPcm = "shared";
        device.exclusivePcm = std::move(exclusivePcm);
        win::alsaaudio::install(device);
    }
    ~AlsaDevice() { win::alsaaudio::uninstall(); }
    std::vector<std::uint8_t> written(const std::string& name) const { return readBytes(dir_ / name); }

private:
    TempDir dir_;
};

std::vector<double> ramp(std::size_t samples, int bits)
{
    std::vector<double> values(samples);
    const int span = 1 << (bits - 1);
    for (std::size_t i = 0; i < samples; ++i)
        values[i] = static_cast<int>((i * 7919) % (2 * span) - span) / double(span);
    return values;
}

std::vector<std::uint8_t> bytesOf(const std::vector<double>& values)
{
    std::vector<std::uint8_t> bytes(values.size() * 8);
    std::memcpy(bytes.data(), values.data(), bytes.size());
    return bytes;
}

void playThrough(IAudioBackend& backend, EngineSide& engine, const std::vector<double>& values)
{
    engine.feed(bytesOf(values));
    ASSERT_TRUE(waitUntil([&] { return engine.endOfStream.load(); }, 2000ms));
    std::string error;
    ASSERT_TRUE(engine.start(backend, error)) << error;
    ASSERT_TRUE(waitUntil([&] { return engine.state() == EngineState::Stopped; }, 5000ms));
    backend.stop();
}

}  // namespace

TEST(OutputAlsa, SharedFloatReachesThePcm)
{
    AlsaDevice alsa;
    EngineSide engine(48000, 2);
    engine.publish(pcmSource(48000, 2, 32, true, 0x3, false));
    const std::vector<double> values = ramp(4800 * 2, 24);
    WasapiSharedBackend backend;
    playThrough(backend, engine, values);
    EXPECT_EQ(backend.deviceName(), "ALSA test output");
    std::vector<std::uint8_t> raw = alsa.written("shared.raw");
    ASSERT_GE(raw.size(), values.size() * 4);
    std::vector<float> played(raw.size() / 4);
    std::memcpy(played.data(), raw.data(), played.size() * 4);
    for (std::size_t i = 0; i < values.size(); ++i)
        ASSERT_EQ(played[i], static_cast<float>(values[i])) << i;
}

TEST(OutputAlsa, ExclusiveSixteenBitIsBitPerfect)
{
    AlsaDevice alsa;
    EngineSide engine(44100, 2);
    engine.publish(pcmSource(44100, 2, 16));
    const std::vector<double> values = ramp(4410 * 2, 16);
    WasapiSharedBackend backend;
    backend.setMode(OutputMode::Exclusive);
    playThrough(backend, engine, values);
    std::vector<std::uint8_t> raw = alsa.written("exclusive.raw");
    ASSERT_GE(raw.size(), values.size() * 2);
    std::vector<std::int16_t> played(raw.size() / 2);
    std::memcpy(played.data(), raw.data(), played.size() * 2);
    for (std::size_t i = 0; i < values.size(); ++i)
        ASSERT_EQ(played[i], static_cast<std::int16_t>(values[i] * 32768)) << i;
}

TEST(OutputAlsa, MissingExclusivePcmFallsBackInAutoDirect)
{
    AlsaDevice alsa("no-such-pcm");
    EngineSide engine(48000, 2);
    engine.publish(pcmSource(48000, 2, 16));
    WasapiSharedBackend backend;
    backend.setMode(OutputMode::AutoDirect);
    engine.feed(bytesOf(ramp(480 * 2, 16)));
    std::string error;
    ASSERT_TRUE(engine.start(backend, error)) << error;
    OutputStatus status = backend.status();
    EXPECT_TRUE(status.backend.fallback);
    EXPECT_EQ(status.backend.reason,
              "The endpoint rejected the requested native format in WASAPI Exclusive. Falling back to WASAPI Shared.");
    backend.stop();
}
