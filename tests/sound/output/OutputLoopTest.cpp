// The render loop: what the ring holds reaches the device unchanged, the stream stops only once
// the device has played it, a starved ring counts underruns, a silent device is taken as lost,
// and pause, resume and quit act at once.
#include "sound/log/EngineLog.h"
#include "sound/output/OutputDeadlines.h"
#include "tests/sound/output/OutputRig.h"
#include "tests/sound/output/Sources.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>

using namespace Corvelane;
using namespace CorvelaneTest;
using namespace std::chrono_literals;
namespace va = win::virtualaudio;

namespace {

// A 32-bit float source, which a shared float stream can carry without loss as long as the
// engine's doubles fit into floats.
SourceFormat floatSource(std::uint32_t rate)
{
    return pcmSource(rate, 2, 32, true, 0x3, false);
}

va::Configuration speakers(double speed = 4.0)
{
    va::Configuration configuration;
    configuration.endpoints.push_back(va::standardEndpoint("main", "Speakers"));
    configuration.speed = speed;
    return configuration;
}

// Doubles that floats hold exactly, so a shared float stream at the engine's rate carries them.
std::vector<double> floatExactNoise(std::size_t samples)
{
    // The fixed seed gives the same noise in each run, so a failure can be repeated.
    std::mt19937 random(7);
    // The codes run from -8388608 to 8388607. Divided by 2^23 they lie from -1.0 to just below 1.0
    // and need at most the 24 significant bits a float has; 4194304, for example, gives exactly
    // 0.5.
    std::uniform_int_distribution<int> code(-(1 << 23), (1 << 23) - 1);
    std::vector<double> values(samples);
    for (double& value : values)
        value = code(random) / double(1 << 23);
    return values;
}

// Copies the samples in memory order, the form in which the ring takes them: 8 bytes a sample, so
// 16 bytes for a stereo frame.
std::vector<std::uint8_t> bytesOf(const std::vector<double>& values)
{
    std::vector<std::uint8_t> bytes(values.size() * sizeof(double));
    std::memcpy(bytes.data(), values.data(), bytes.size());
    return bytes;
}

// Adds up the frames of each buffer handed to the device. The label is 15 characters long and
// stoull stops at the first character that is no digit, so two lines "release frames=480" give
// 960.
std::uint64_t releasedFrames(const std::string& sidecar)
{
    std::uint64_t frames = 0;
    for (std::size_t at = sidecar.find("release frames="); at != std::string::npos;
         at = sidecar.find("release frames=", at + 1))
        frames += std::stoull(sidecar.substr(at + 15));
    return frames;
}

// Both numbers come from the device's own record, not from the steps a test sent. They stay zero
// when the sidecar has no such record.
struct DevicePlayed {
    std::uint64_t frames = 0;
    std::uint64_t periods = 0;
};

// What the device had played when the stream was first stopped.
DevicePlayed playedAtStop(const std::string& sidecar)
{
    DevicePlayed played;
    const std::size_t at = sidecar.find("drained frames=");
    if (at == std::string::npos) {
        // ASSERT macros can't be used in a function that returns a value, so the failure is
        // recorded here and the caller goes on with zeros.
        ADD_FAILURE() << "the stream was never stopped";
        return played;
    }
    played.frames = std::stoull(sidecar.substr(at + 15));
    // The search begins at the drained record, so a "periods=" earlier in the sidecar is not taken
    // by mistake.
    played.periods = std::stoull(sidecar.substr(sidecar.find("periods=", at) + 8));
    return played;
}

// Searches from the newest entry back and returns null when there is none. The entry is copied
// into a static because the local list dies on return; the next call overwrites it, so the pointer
// is good until then.
const EngineLog::Entry* lastDeviceError()
{
    static EngineLog::Entry last;
    auto entries = EngineLog::instance().entries();
    for (auto it = entries.rbegin(); it != entries.rend(); ++it)
        if (it->component == "device" && it->level == EngineLog::Error) {
            last = *it;
            return &last;
        }
    return nullptr;
}

}  // namespace

TEST(OutputLoop, CaptureEqualsTheRingAndStopsOnlyOnceDrained)
{
    va::Configuration configuration = speakers();
    // The device moves on only when the test steps it, so the test can tell what had been played
    // at the moment the stream stopped.
    configuration.pace = va::Pace::Stepped;
    VirtualSound sound(configuration);
    EngineSide engine(48000, 2);
    engine.publish(floatSource(48000));
    // 4800 stereo frames, a tenth of a second or ten periods of 480.
    const std::vector<double> values = floatExactNoise(4800 * 2);
    engine.feed(bytesOf(values));
    // With the whole stream and its end in the ring before the start, a slow feeder can't cause an
    // underrun, which the last check requires to be zero.
    ASSERT_TRUE(waitUntil([&] { return engine.endOfStream.load(); }, 2000ms));
    WasapiSharedBackend backend;
    std::string error;
    ASSERT_TRUE(engine.start(backend, error)) << error;

    // The device's own count of what it played decides, not the number of steps sent: a step
    // its clock had not yet taken when the stream stopped never played.
    const auto settle = std::chrono::milliseconds(static_cast<long>(15 * timingScale()));
    // The step limit keeps a stream that never stops from hanging the test; the assertion after
    // the loop then reports it.
    for (int steps = 0; steps < 400 && engine.state() != EngineState::Stopped; ++steps) {
        va::step(1);
        std::this_thread::sleep_for(settle);
    }
    ASSERT_EQ(engine.state(), EngineState::Stopped);
    backend.stop();

    const std::string sidecar = sound.sidecar(0);
    const DevicePlayed device = playedAtStop(sidecar);
    EXPECT_EQ(device.frames, releasedFrames(sidecar));  // nothing was left in the device buffer
    // Bounds the delay of the stop. If 4800 frames were released, periods * 480 must be below
    // 6240, so the device may have run 12 periods at most.
    EXPECT_LT(device.periods * 480, releasedFrames(sidecar) + 3 * 480);  // 10 ms periods at 48 kHz
    std::vector<std::uint8_t> capture = sound.captureBytes(0);
    // The device's samples take 4 bytes each. The capture may be longer than the data, since the
    // last buffer is filled up with silence.
    ASSERT_GE(capture.size(), values.size() * 4);
    std::vector<float> played(capture.size() / 4);
    std::memcpy(played.data(), capture.data(), played.size() * 4);
    for (std::size_t i = 0; i < values.size(); ++i)
        ASSERT_EQ(played[i], static_cast<float>(values[i])) << i;
    // Counts the engine's bytes, 8 for each sample and not the device's 4: 9600 samples give
    // 76800.
    EXPECT_EQ(backend.bytesConsumed(), values.size() * 8);
    EXPECT_EQ(backend.underrunCount(), 0u);
}

TEST(OutputLoop, StarvedRingCountsUnderruns)
{
    VirtualSound sound(speakers());
    EngineSide engine(48000, 2);
    engine.publish(floatSource(48000));
    const std::vector<double> values = floatExactNoise(4800 * 2);
    engine.feed(bytesOf(values), false);
    WasapiSharedBackend backend;
    std::string error;
    ASSERT_TRUE(engine.start(backend, error)) << error;
    // The first feed left the end open, so an empty ring here means the data is late, not
    // finished, and each such buffer must be counted.
    ASSERT_TRUE(waitUntil([&] { return backend.underrunCount() >= 3; }, 3000ms));
    engine.feed(bytesOf(values), true);
    ASSERT_TRUE(waitUntil([&] { return engine.state() == EngineState::Stopped; }, 5000ms));
    const std::uint64_t underruns = backend.underrunCount();
    backend.stop();
    EXPECT_GE(underruns, 3u);
    // Both feeds of 9600 samples make 153600 bytes. The silence played during the underruns must
    // not be counted as consumed.
    EXPECT_EQ(backend.bytesConsumed(), 2 * values.size() * 8);
}

TEST(OutputLoop, SilencedEventsAreALostDevice)
{
    // At normal speed, so that the device's 10 ms events fit the real 500 ms time-outs the test
    // measures.
    va::Configuration configuration = speakers(1.0);
    configuration.endpoints.front().silentAfterEvents = 5;
    VirtualSound sound(configuration);
    EngineSide engine(48000, 2);
    engine.publish(floatSource(48000));
    // The end is left open, so the stream can't finish by running out of data; losing the device
    // must be what stops it.
    engine.feed(bytesOf(floatExactNoise(48000 * 2)), false);
    WasapiSharedBackend backend;
    std::string error;
    auto begin = std::chrono::steady_clock::now();
    ASSERT_TRUE(engine.start(backend, error)) << error;
    ASSERT_TRUE(waitUntil([&] { return engine.state() == EngineState::Stopped; }, 5000ms));
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    // Five events of 10 ms, then four 500 ms time-outs.
    EXPECT_GE(seconds, 2.0);
    EXPECT_LE(seconds, 2.6 + 0.1 * timingScale());
    const EngineLog::Entry* logged = lastDeviceError();
    ASSERT_NE(logged, nullptr);
    EXPECT_EQ(logged->message,
              "The audio device sent no events for 2 s while playing and is treated as lost. Device: Speakers");
    backend.pause();  // the stream has ended by itself: nothing happens
    EXPECT_EQ(engine.state(), EngineState::Stopped);
    backend.stop();
}

TEST(OutputLoop, InvalidatedDeviceEndsTheStreamWithItsCode)
{
    va::Configuration configuration = speakers();
    // The device disappears after a tenth of a second, 4800 frames at 48 kHz, with most of the fed
    // second still to be played.
    configuration.endpoints.front().invalidatedAfterFrames = 4800;
    VirtualSound sound(configuration);
    EngineSide engine(48000, 2);
    engine.publish(floatSource(48000));
    engine.feed(bytesOf(floatExactNoise(48000 * 2)), false);
    WasapiSharedBackend backend;
    std::string error;
    ASSERT_TRUE(engine.start(backend, error)) << error;
    ASSERT_TRUE(waitUntil([&] { return engine.state() == EngineState::Stopped; }, 3000ms));
    const EngineLog::Entry* logged = lastDeviceError();
    ASSERT_NE(logged, nullptr);
    // The logged text must hold the driver's own code and the device's name, unlike the text for a
    // device that merely falls silent.
    EXPECT_EQ(logged->message,
              "The audio stream stopped by itself (error 0x88890004): the device was lost, changed its format or "
              "was taken by another program. Device: Speakers");
    backend.stop();
}

TEST(OutputLoop, PauseResumeAndQuitWhilePaused)
{
    VirtualSound sound(speakers(1.0));
    EngineSide engine(48000, 2);
    engine.publish(floatSource(48000));
    // Four seconds at normal speed with an open end, more than the test needs, so the ring does
    // not run dry between the pauses.
    engine.feed(bytesOf(floatExactNoise(48000 * 2 * 4)), false);
    WasapiSharedBackend backend;
    backend.pause();  // before a start: nothing
    backend.resume();
    std::string error;
    ASSERT_TRUE(engine.start(backend, error)) << error;
    EXPECT_EQ(engine.state(), EngineState::Playing);
    backend.pause();
    ASSERT_TRUE(waitUntil([&] { return engine.state() == EngineState::Paused; }, 1000ms));
    const std::uint64_t consumed = backend.bytesConsumed();
    std::this_thread::sleep_for(100ms);
    // The state byte alone would not prove a pause: no data may leave the ring either during the
    // 100 ms.
    EXPECT_EQ(backend.bytesConsumed(), consumed);
    backend.resume();
    ASSERT_TRUE(waitUntil([&] { return engine.state() == EngineState::Playing; }, 1000ms));
    // Likewise after the resume, the count must grow again, which shows that the loop really
    // renders.
    ASSERT_TRUE(waitUntil([&] { return backend.bytesConsumed() > consumed; }, 1000ms));
    backend.pause();
    ASSERT_TRUE(waitUntil([&] { return engine.state() == EngineState::Paused; }, 1000ms));
    auto begin = std::chrono::steady_clock::now();
    // Stopping a paused stream must wake its waiting thread at once. The short bound would catch a
    // stop that runs into its 3 s deadline or waits for a resume.
    backend.stop();
    EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count(), 0.3 * timingScale());
    EXPECT_EQ(engine.state(), EngineState::Stopped);
}

TEST(OutputLoop, DrainIsBoundedWhenTheDeviceStopsTakingData)
{
    // The last value limits the drain to 300 ms, short enough for the test to wait for it.
    setOutputDeadlines({8000ms, 1000ms, 3000ms, 300ms});
    va::Configuration configuration = speakers();
    configuration.endpoints.front().stallAfterFrames = 960;
    VirtualSound sound(configuration);
    EngineSide engine(48000, 2);
    engine.publish(floatSource(48000));
    // 1200 frames are fed and the device stops after 960, so 240 stay in its buffer and a drain
    // without a limit would never end.
    engine.feed(bytesOf(floatExactNoise(1200 * 2)));
    ASSERT_TRUE(waitUntil([&] { return engine.endOfStream.load(); }, 2000ms));
    WasapiSharedBackend backend;
    std::string error;
    auto begin = std::chrono::steady_clock::now();
    ASSERT_TRUE(engine.start(backend, error)) << error;
    // The whole stream is written, the device plays 960 frames and then keeps the rest for ever.
    EXPECT_TRUE(waitUntil([&] { return engine.state() == EngineState::Stopped; }, 3000ms));
    EXPECT_GE(std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count(), 0.3);
    // All 1200 frames of 16 bytes had left the ring, so the 0.3 s were spent waiting for the
    // device and not for data.
    EXPECT_EQ(backend.bytesConsumed(), 1200u * 16);
    backend.stop();
}

// A backend that was never started must answer all its getters, and the default factory must give
// one in Shared mode.
TEST(OutputLoop, NewBackendDefaults)
{
    WasapiSharedBackend backend;
    OutputStatus status = backend.status();
    EXPECT_FALSE(status.valid);
    EXPECT_EQ(status.engineBits, 64);
    EXPECT_TRUE(status.engineIsFloat);
    EXPECT_EQ(backend.mode(), OutputMode::Shared);
    EXPECT_EQ(backend.bytesConsumed(), 0u);
    EXPECT_EQ(backend.underrunCount(), 0u);
    EXPECT_EQ(backend.deviceName(), "");
    std::unique_ptr<IAudioBackend> made = createDefaultAudioBackend();
    EXPECT_EQ(made->mode(), OutputMode::Shared);
}

TEST(OutputLoop, EngineSamplesWithoutASourceRecordAreFloatingPoint)
{
    va::Configuration configuration = speakers();
    // The endpoint takes 64-bit float as its one exclusive format, so the doubles can pass to the
    // device without a conversion.
    configuration.endpoints.front().exclusiveFormats = {{48000, 2, 64, 64, true, 0, 0}};
    VirtualSound sound(configuration);
    EngineSide engine(48000, 2);  // nothing published for its key
    std::vector<double> values = floatExactNoise(4800 * 2);
    values[1] = 1.0 / 3.0;  // only doubles carry this unchanged
    engine.feed(bytesOf(values));
    ASSERT_TRUE(waitUntil([&] { return engine.endOfStream.load(); }, 2000ms));
    WasapiSharedBackend backend;
    backend.setMode(OutputMode::Exclusive);
    std::string error;
    ASSERT_TRUE(engine.start(backend, error)) << error;
    ASSERT_TRUE(waitUntil([&] { return engine.state() == EngineState::Stopped; }, 5000ms));
    backend.stop();
    // Shows that the samples were taken as floating point although nothing was published about the
    // source; read as integers of the same width they would be announced differently.
    EXPECT_NE(sound.sidecar(0).find("container_bits=64\nvalid_bits=64\nfloat=1"), std::string::npos);
    std::vector<std::uint8_t> capture = sound.captureBytes(0);
    std::vector<std::uint8_t> expected = bytesOf(values);
    // Compares the leading bytes only, since the capture may go on with silence after the data.
    ASSERT_GE(capture.size(), expected.size());
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), capture.begin()));
}

// An exclusive event-driven stream cannot see what the device still holds, so after the buffer
// that reported the end it plays on for 30 ms plus two buffers: 50 ms with 480 frames at 48 kHz.
TEST(OutputLoop, ExclusiveEventDrivenStreamStopsAtItsDrainDeadline)
{
    va::Configuration configuration = speakers();
    configuration.pace = va::Pace::Stepped;
    configuration.endpoints.front().minimumPeriod = 0;  // the 10 ms default period: 480 frames
    VirtualSound sound(configuration);
    EngineSide engine(48000, 2);
    engine.publish(pcmSource(48000, 2, 16));
    engine.feed(std::vector<std::uint8_t>(100 * 16, 0));  // less than the pre-roll takes
    ASSERT_TRUE(waitUntil([&] { return engine.endOfStream.load(); }, 2000ms));
    WasapiSharedBackend backend;
    backend.setMode(OutputMode::Exclusive);
    std::string error;
    ASSERT_TRUE(engine.start(backend, error)) << error;
    ASSERT_TRUE(backend.status().backend.eventDriven);
    // All 1600 bytes were taken during the start itself, as the pre-roll of 480 frames has room
    // for the 100 frames and fills the rest with silence.
    EXPECT_EQ(backend.bytesConsumed(), 100u * 16);

    // The first event after the pre-roll finds the ring empty at its end: that buffer ends it.
    const auto endWritten = std::chrono::steady_clock::now();
    va::step(1);
    // The device sends nothing by itself in this mode, so the test goes on stepping it while the
    // deadline runs. The scaled 3 s limit ends the loop if the stream never stops.
    while (engine.state() != EngineState::Stopped &&
           std::chrono::steady_clock::now() - endWritten < 3s * timingScale()) {
        std::this_thread::sleep_for(5ms);
        va::step(1);
    }
    const auto stopped = std::chrono::steady_clock::now() - endWritten;
    ASSERT_EQ(engine.state(), EngineState::Stopped);
    // 30 ms plus two buffers of 480 / 48000 = 10 ms make 50 ms. An earlier stop could cut off
    // sound that the device still holds.
    EXPECT_GE(stopped, 50ms);
    EXPECT_LT(stopped, 1s * timingScale());
    // The empty buffers played after the end are part of the drain and must not be counted as a
    // starved ring.
    EXPECT_EQ(backend.underrunCount(), 0u);
    backend.stop();
}
