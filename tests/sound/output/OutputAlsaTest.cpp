// The ALSA backing, through ALSA's own null and file plugins: what the output writes reaches the
// PCM's file unchanged, in shared and in exclusive mode.
#include "platform/audio/AlsaTestDevice.h"
#include "sound/output/OutputDevices.h"
#include "tests/sound/output/OutputRig.h"
#include "tests/sound/output/Sources.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

using namespace Corvelane;
using namespace CorvelaneTest;
using namespace std::chrono_literals;

namespace {

// Keeps an ALSA configuration installed for its lifetime, with one PCM for shared and one for
// exclusive mode, each writing to a file of its own. Tests declare it first, so it is destroyed
// last and the configuration outlasts the backend that plays through it.
class AlsaDevice {
public:
    explicit AlsaDevice(std::string exclusivePcm = "exclusive")
    {
        win::alsaaudio::TestDevice device;
        // The null slave takes the place of hardware, and the raw format writes samples without a
        // header, so file offset 0 is the first sample. Both PCMs are defined whatever
        // exclusivePcm names; an unknown name therefore breaks exclusive mode and leaves shared
        // mode usable.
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

// Full-scale test values that are exact multiples of 1 / 2^(bits - 1). The step 7919 is odd and
// the modulus a power of two, so no value repeats within 2^bits samples, and a dropped or swapped
// sample is noticed.
std::vector<double> ramp(std::size_t samples, int bits)
{
    std::vector<double> values(samples);
    const int span = 1 << (bits - 1);
    // The subtraction is done in size_t and wraps below zero; the cast to int brings the sign
    // back. With 16 bits, i = 0 gives -32768 / 32768 = -1.0 and i = 1 gives (7919 - 32768) / 32768
    // = -24849 / 32768.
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

// Starts the backend after the engine has flagged the end of the input, so a late feeder cannot
// leave a gap in the file. It returns void because the ASSERT macros need that, and a failed one
// leaves this function but not the calling test.
void playThrough(IAudioBackend& backend, EngineSide& engine, const std::vector<double>& values)
{
    engine.feed(bytesOf(values));
    ASSERT_TRUE(waitUntil([&] { return engine.endOfStream.load(); }, 2000ms));
    std::string error;
    ASSERT_TRUE(engine.start(backend, error)) << error;
    ASSERT_TRUE(waitUntil([&] { return engine.state() == EngineState::Stopped; }, 5000ms));
    // The tests read the PCM's file right after this, so the stream has to be finished with it.
    backend.stop();
}

// The PCM's bytes, as 32-bit floats, begin with VALUES exactly.
void expectFloatsPlayed(const std::vector<std::uint8_t>& raw, const std::vector<double>& values)
{
    // The file may run on past the values; just the leading part is compared.
    ASSERT_GE(raw.size(), values.size() * 4);
    std::vector<float> played(raw.size() / 4);
    std::memcpy(played.data(), raw.data(), played.size() * 4);
    for (std::size_t i = 0; i < values.size(); ++i)
        ASSERT_EQ(played[i], static_cast<float>(values[i])) << i;
}

}  // namespace

TEST(OutputAlsa, SharedFloatReachesThePcm)
{
    AlsaDevice alsa;
    EngineSide engine(48000, 2);
    engine.publish(pcmSource(48000, 2, 32, true, 0x3, false));
    // 24-bit steps fit a float's significand, so the doubles survive the trip to 32-bit float
    // exactly and can be compared with ==. The length is 4800 frames, or 100 ms.
    const std::vector<double> values = ramp(4800 * 2, 24);
    WasapiSharedBackend backend;
    playThrough(backend, engine, values);
    EXPECT_EQ(backend.deviceName(), "ALSA test output");
    expectFloatsPlayed(alsa.written("shared.raw"), values);
}

TEST(OutputAlsa, ExclusiveSixteenBitIsBitPerfect)
{
    AlsaDevice alsa;
    EngineSide engine(44100, 2);
    engine.publish(pcmSource(44100, 2, 16));
    const std::vector<double> values = ramp(4410 * 2, 16);
    WasapiSharedBackend backend;
    // The mode is chosen before start, which is where the stream gets opened.
    backend.setMode(OutputMode::Exclusive);
    playThrough(backend, engine, values);
    std::vector<std::uint8_t> raw = alsa.written("exclusive.raw");
    ASSERT_GE(raw.size(), values.size() * 2);
    std::vector<std::int16_t> played(raw.size() / 2);
    std::memcpy(played.data(), raw.data(), played.size() * 2);
    // Multiplying by 32768 undoes the division in ramp without rounding: -24849 / 32768 becomes
    // -24849 again.
    for (std::size_t i = 0; i < values.size(); ++i)
        ASSERT_EQ(played[i], static_cast<std::int16_t>(values[i] * 32768)) << i;
}

TEST(OutputAlsa, MissingExclusivePcmFallsBackInAutoDirect)
{
    // No PCM of this name is in the configuration, so the exclusive attempt fails while the shared
    // PCM can still be opened.
    AlsaDevice alsa("no-such-pcm");
    EngineSide engine(48000, 2);
    engine.publish(pcmSource(48000, 2, 16));
    WasapiSharedBackend backend;
    backend.setMode(OutputMode::AutoDirect);
    engine.feed(bytesOf(ramp(480 * 2, 16)));
    std::string error;
    ASSERT_TRUE(engine.start(backend, error)) << error;
    OutputStatus status = backend.status();
    // Start succeeds despite the refusal; the fallback flag and the reason text are what tells a
    // caller that exclusive mode was not reached.
    EXPECT_TRUE(status.backend.fallback);
    EXPECT_EQ(status.backend.reason,
              "The endpoint rejected the requested native format in WASAPI Exclusive. Falling back to WASAPI Shared.");
    backend.stop();
}

// The machine's own choice over a given ALSA configuration: with no card listed, a default PCM
// that opens (here a file plugin, as a sound server's plugin would be) is the output.
class MachineChoice {
public:
    explicit MachineChoice(const std::string& configuration) { win::alsaaudio::installMachineChoice(configuration); }
    ~MachineChoice() { win::alsaaudio::uninstall(); }
};

TEST(OutputAlsaMachine, DefaultPluginWithoutACardIsChosenAndPlaysExactly)
{
    // Declared before the choice, so the directory outlives the installed configuration that
    // writes into it.
    TempDir dir;
    MachineChoice choice("pcm.sink { type null }\n"
                         "pcm.default { type file slave.pcm sink file \"" + (dir.path() / "default.raw").string() +
                         "\" format raw }\n");
    EngineSide engine(48000, 2);
    engine.publish(pcmSource(48000, 2, 32, true, 0x3, false));
    std::vector<double> values(4800 * 2);
    // i / 2 is an integer division, so both channels of a frame get the same value. 1000 Hz at
    // 48000 Hz is 48 frames per cycle: frame 12 (i = 24 and 25) is the 0.5 peak.
    for (std::size_t i = 0; i < values.size(); ++i)
        values[i] = 0.5 * std::sin(2 * 3.14159265358979 * 1000.0 * double(i / 2) / 48000.0);
    WasapiSharedBackend backend;
    playThrough(backend, engine, values);
    EXPECT_EQ(backend.deviceName(), "Default output (FILE)");
    expectFloatsPlayed(readBytes(dir.path() / "default.raw"), values);
}

TEST(OutputAlsaMachine, DefaultPluginRefusesExclusiveSoAutoDirectPlaysShared)
{
    TempDir dir;
    MachineChoice choice("pcm.sink { type null }\n"
                         "pcm.default { type file slave.pcm sink file \"" + (dir.path() / "default.raw").string() +
                         "\" format raw }\n");
    EngineSide engine(48000, 2);
    engine.publish(pcmSource(48000, 2, 16));
    WasapiSharedBackend backend;
    // The same PCM opens in the test above, so the fallback here comes from asking it for
    // exclusive use and not from a missing output.
    backend.setMode(OutputMode::AutoDirect);
    engine.feed(bytesOf(ramp(480 * 2, 16)));
    std::string error;
    ASSERT_TRUE(engine.start(backend, error)) << error;
    EXPECT_TRUE(backend.status().backend.fallback);
    backend.stop();
}

TEST(OutputAlsaMachine, NoUsableOutputListsNoDeviceAndStartFails)
{
    // The default PCM points at a card number the machine is not expected to have, so opening it
    // fails and there is no other output to pick.
    MachineChoice choice("pcm.default { type hw card 97 }\n");
    WasapiSharedBackend backend;
    EXPECT_TRUE(listOutputDevices().empty());
    EngineSide engine(48000, 2);
    engine.publish(pcmSource(48000, 2, 32, true, 0x3, false));
    // Input is queued even so, which rules out missing data as the cause of the failed start.
    engine.feed(bytesOf(ramp(480 * 2, 24)));
    std::string error;
    EXPECT_FALSE(engine.start(backend, error));
    EXPECT_EQ(error, "No default Windows audio output device is available.");
}
