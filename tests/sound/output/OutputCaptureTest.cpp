// Whole streams through the virtual endpoints: what reaches the device is compared byte for byte
// (or within float rounding) with what the ffmpeg CLI makes of the same file.
#include "platform/threads/TestSeam.h"
#include "tests/sound/output/OutputRig.h"
#include "tests/sound/output/Sources.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

using namespace Corvelane;
using namespace CorvelaneTest;
namespace va = win::virtualaudio;

namespace {

SourceFormat lossless(std::uint32_t rate, std::uint16_t bits)
{
    return pcmSource(rate, 2, bits);
}

// Faster than real time, yet slow enough that a feeder thread descheduled on a busy machine
// does not starve the ring (a starved ring would put silence into the capture).
va::Configuration fastDevice(va::Endpoint endpoint, double speed = 2.0)
{
    va::Configuration configuration;
    configuration.endpoints.push_back(std::move(endpoint));
    configuration.speed = speed;
    return configuration;
}

// The capture holds EXPECTED and then only the silence of the last, partly filled buffers.
void expectCaptureStartsWith(const std::vector<std::uint8_t>& capture, const std::vector<std::uint8_t>& expected)
{
    // An empty expectation would match any capture, so an ffmpeg run that produced nothing must
    // fail here. The size check after it keeps std::equal within the capture.
    ASSERT_FALSE(expected.empty());
    ASSERT_GE(capture.size(), expected.size());
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), capture.begin()));
    for (std::size_t i = expected.size(); i < capture.size(); ++i)
        ASSERT_EQ(capture[i], 0) << "at byte " << i;
}

// What playToEnd saw right after start, before it waited for the end. consumedAtStart therefore
// shows how much was taken from the ring by the time start returned.
struct Played {
    bool started = false;
    std::string error;
    OutputStatus status;
    std::uint64_t consumedAtStart = 0;
};

// Feeds the input, starts the backend and waits for the engine to stop. It uses EXPECT throughout
// because ASSERT cannot be used in a function that returns a value; callers check started
// themselves. A failed start skips the wait, which would otherwise run its full 15 seconds, but
// still reaches stop.
Played playToEnd(IAudioBackend& backend, EngineSide& engine, std::vector<std::uint8_t> input)
{
    Played played;
    engine.feed(std::move(input));
    // Some input has to be queued before start, or an exclusive stream would have nothing to
    // pre-roll. Waiting for the first bytes is enough, as feeding goes on during playback.
    EXPECT_TRUE(waitUntil([&] { return engine.ring.queuedBytes() > 0; }, std::chrono::milliseconds(2000)));
    played.started = engine.start(backend, played.error);
    // Read before anything else, to stay as close as possible to the moment start returned.
    played.consumedAtStart = backend.bytesConsumed();
    played.status = backend.status();
    if (played.started) {
        EXPECT_TRUE(waitUntil([&] { return engine.state() == EngineState::Stopped; }, std::chrono::milliseconds(15000)));
    }
    backend.stop();
    return played;
}

}  // namespace

TEST(OutputCapture, ExclusiveSixteenBitIsBitPerfect)
{
    // The endpoint takes this one exclusive format. Its mask is given as 0, yet the candidate with
    // mask 0x3 is accepted, as the format text below shows.
    VirtualSound sound(fastDevice(endpointAccepting("dac", {{44100, 2, 16, 16, false, 0, 0}})));
    const std::string flac = shellQuote(fixture("output/s16-44k.flac").string());
    EngineSide engine(44100, 2);
    engine.publish(lossless(44100, 16));
    WasapiSharedBackend backend;
    backend.setMode(OutputMode::Exclusive);
    // The engine gets the file decoded to doubles, while the expected capture is a separate decode
    // to 16-bit integers. Equal bytes mean the way through double and back lost nothing.
    Played played = playToEnd(backend, engine, ffmpegBytes("-i " + flac + " -f f64le"));
    ASSERT_TRUE(played.started) << played.error;
    EXPECT_GT(played.consumedAtStart, 0u);  // the pre-roll
    EXPECT_TRUE(played.status.valid);
    EXPECT_TRUE(played.status.bitPerfect);
    EXPECT_TRUE(played.status.backend.exclusive);
    EXPECT_TRUE(played.status.backend.eventDriven);
    EXPECT_EQ(played.status.backend.exclusiveFormat, "44100 Hz, 2 ch, 16-bit, mask 0x3");
    EXPECT_EQ(played.status.backend.actualFormat, "44100 Hz / 16 valid / 16 container / 2 ch");
    EXPECT_EQ(backend.deviceName(), "Test output dac");
    EXPECT_EQ(backend.underrunCount(), 0u);
    expectCaptureStartsWith(sound.captureBytes(0), ffmpegBytes("-i " + flac + " -f s16le"));
    const std::string sidecar = sound.sidecar(0);
    EXPECT_NE(sidecar.find("mode=exclusive"), std::string::npos);
    // find gives the first occurrence, so this says a filled buffer was handed over before the
    // stream was started.
    EXPECT_LT(sidecar.find("release"), sidecar.find("start"));
}

TEST(OutputCapture, TwentyFourBitInThirtyTwoBitContainersIsShiftedLeftEight)
{
    VirtualSound sound(fastDevice(endpointAccepting("dac", {{48000, 2, 32, 24, false, 0, 0}})));
    const std::string flac = shellQuote(fixture("output/s24-48k.flac").string());
    EngineSide engine(48000, 2);
    engine.publish(lossless(48000, 24));
    WasapiSharedBackend backend;
    backend.setMode(OutputMode::Exclusive);
    Played played = playToEnd(backend, engine, ffmpegBytes("-i " + flac + " -f f64le"));
    ASSERT_TRUE(played.started) << played.error;
    EXPECT_TRUE(played.status.bitPerfect);
    EXPECT_EQ(played.status.backend.exclusiveFormat, "48000 Hz, 2 ch, 24-bit in 32-bit container, mask 0x3");
    // ffmpeg writes 24-bit samples as s32le in the top 24 bits, the same place the container needs
    // them: sample 0x000001 becomes 0x00000100.
    expectCaptureStartsWith(sound.captureBytes(0), ffmpegBytes("-i " + flac + " -f s32le"));
}

TEST(OutputCapture, SharedResamplesLikeFfmpegAresample)
{
    va::Endpoint endpoint = endpointAccepting("speakers", {});
    // The source runs at 44100 Hz, so a 48000 Hz mix forces the resampler in. The endpoint accepts
    // no exclusive format, which does not matter as the mode is left at its shared default.
    endpoint.mixRate = 48000;
    VirtualSound sound(fastDevice(endpoint));
    const std::string flac = shellQuote(fixture("output/s16-44k.flac").string());
    EngineSide engine(44100, 2);
    engine.publish(lossless(44100, 16));
    WasapiSharedBackend backend;
    Played played = playToEnd(backend, engine, ffmpegBytes("-i " + flac + " -f f64le"));
    ASSERT_TRUE(played.started) << played.error;
    const BackendStatus& status = played.status.backend;
    EXPECT_FALSE(status.exclusive);
    EXPECT_EQ(status.sampleRate, 48000u);
    EXPECT_TRUE(status.isFloat);
    EXPECT_TRUE(status.srcActive);
    EXPECT_TRUE(status.windowsMixerActive);
    EXPECT_FALSE(status.bitPerfect);
    // Shared mode is what was asked for here, so it counts as no fallback and carries no reason.
    EXPECT_FALSE(status.fallback);
    EXPECT_TRUE(status.reason.empty());
    // A shared stream starts with an empty buffer; an exclusive one is pre-rolled.
    const std::string sidecar = sound.sidecar(0);
    EXPECT_LT(sidecar.find("start"), sidecar.find("release"));

    // The filter options are part of the expected result: another filter length, cutoff or window
    // gives other samples, so these have to stay in step with the output's resampler.
    std::vector<std::uint8_t> expectedBytes = ffmpegBytes(
        "-i " + flac +
        " -af aresample=48000:filter_size=256:phase_shift=12:linear_interp=1:cutoff=0.985:kaiser_beta=14 -f f32le");
    std::vector<std::uint8_t> captureBytes = sound.captureBytes(0);
    std::vector<float> expected(expectedBytes.size() / 4), capture(captureBytes.size() / 4);
    std::memcpy(expected.data(), expectedBytes.data(), expected.size() * 4);
    std::memcpy(capture.data(), captureBytes.data(), capture.size() * 4);
    ASSERT_GE(capture.size(), expected.size());
    // Keeps the largest difference, so a failure reports one figure in place of thousands of
    // lines. The limit of 1e-6 is about 17 float steps just below 1.0.
    double worst = 0;
    for (std::size_t i = 0; i < expected.size(); ++i)
        worst = std::max(worst, std::fabs(static_cast<double>(capture[i]) - expected[i]));
    EXPECT_LE(worst, 1e-6);
    for (std::size_t i = expected.size(); i < capture.size(); ++i)
        ASSERT_LE(std::fabs(capture[i]), 1e-6) << i;
}

// A receiver that cannot run event-driven gets the bursts through the timer-driven second attempt.
TEST(OutputCapture, Ac3PassthroughReachesTheDeviceUnchanged)
{
    // Copying the codec and using the spdif muxer wraps the AC-3 frames in IEC 61937 bursts
    // without encoding them again. The same bytes serve as input and as the expected capture, so a
    // volume change, dither or resampling would show.
    std::vector<std::uint8_t> bursts =
        ffmpegBytes("-i " + shellQuote(fixture("output/ac3-51.ac3").string()) + " -c copy -f spdif");
    for (bool timerOnly : {false, true}) {
        SCOPED_TRACE(timerOnly ? "timer-only receiver" : "event-driven receiver");
        // Clears the thread call counts, so the timer check at the end of the loop counts this
        // pass alone.
        platform::seam::resetThreadSeam();
        va::Endpoint endpoint = endpointAccepting("receiver", {{48000, 2, 16, 16, false, 0, 0x0092}});
        endpoint.timerOnly = timerOnly;
        VirtualSound sound(fastDevice(endpoint));
        EngineSide engine(48000, 2, 16);
        SourceFormat source = pcmSource(48000, 6, 16, false, 0x3);  // the encoded stream's own channels
        source.passthrough = true;
        source.iecFormatTag = 0x0092;
        engine.publish(source);
        WasapiSharedBackend backend;
        backend.setMode(OutputMode::Exclusive);
        Played played = playToEnd(backend, engine, bursts);
        ASSERT_TRUE(played.started) << played.error;
        EXPECT_TRUE(played.status.backend.exclusive);
        EXPECT_EQ(played.status.backend.eventDriven, !timerOnly);
        expectCaptureStartsWith(sound.captureBytes(0), bursts);
        const std::string sidecar = sound.sidecar(0);
        // 146 is 0x0092 in decimal, the tag given to both the endpoint and the source.
        EXPECT_NE(sidecar.find("format_tag=146"), std::string::npos);
        EXPECT_NE(sidecar.find(timerOnly ? "driven=timer" : "driven=event"), std::string::npos);
        // The timer-driven stream raises the system timer resolution once; the event-driven one
        // has no need to.
        EXPECT_EQ(platform::seam::threadCallCounts().timeBeginPeriods, timerOnly ? 1u : 0u);
    }
}
