// Drivers that hang: the start gives up after its deadline, a stop after its own, and a thread
// given up never touches the engine's byte, the registry or the ring again.
#include "sound/log/EngineLog.h"
#include "sound/output/OutputDeadlines.h"
#include "tests/sound/output/OutputRig.h"
#include "tests/sound/output/Sources.h"

#include <gtest/gtest.h>

using namespace Corvelane;
using namespace CorvelaneTest;
using namespace std::chrono_literals;
namespace va = win::virtualaudio;

namespace {

// The text says 8 s even where a test shortens the start deadline to 300 ms, so it is compared
// unchanged in all of them.
const char notResponding[] =
    "The audio device is not responding: its driver did not answer within 8 s. Unplug and reconnect the device, "
    "or choose another device or output mode.";

// Counts over the shared log, so the tests compare a value taken before the hang with one taken
// after it.
std::size_t deviceErrors()
{
    std::size_t count = 0;
    for (const EngineLog::Entry& entry : EngineLog::instance().entries())
        count += entry.component == "device" && entry.level == EngineLog::Error;
    return count;
}

SourceFormat sixteenBitStereo(std::uint32_t rate)
{
    return pcmSource(rate, 2, 16);
}

// Builds one endpoint whose driver blocks in the given call. The thread that makes the call stays
// there until releaseHangs() is called.
va::Configuration hangingIn(va::Call call, double speed = 4.0)
{
    va::Configuration configuration;
    configuration.endpoints.push_back(va::standardEndpoint("main", "Speakers"));
    configuration.hangs = {call};
    configuration.speed = speed;
    return configuration;
}

double secondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Lets a thread released from its hang run to its end.
void letReleasedThreadFinish()
{
    va::releaseHangs();
    // A count of zero says only that the blocked calls have returned. The thread still has its
    // remaining code to run and gives no sign when done, hence the scaled sleep that follows.
    EXPECT_TRUE(waitUntil([] { return va::hungCalls() == 0; }, 2000ms));
    std::this_thread::sleep_for(std::chrono::milliseconds(static_cast<long>(300 * timingScale())));
}

class MissingStartReport : public ::testing::TestWithParam<va::Call> {};

}  // namespace

// Runs once for each call that can block before the start is reported. It checks the time-out,
// then that the late thread changes nothing, then that the same backend can start again.
TEST_P(MissingStartReport, GivesUpAndTheAbandonedThreadStaysSilent)
{
    // The first two values act in this test: the start waits 300 ms for a report, then grants the
    // thread 100 ms more to end before it is given up.
    setOutputDeadlines({300ms, 100ms, 3000ms, 2000ms});
    VirtualSound sound(hangingIn(GetParam()));
    EngineSide engine(48000, 2);
    engine.publish(sixteenBitStereo(48000));
    engine.feed(std::vector<std::uint8_t>(48000 * 16 / 2, 0));
    WasapiSharedBackend backend;
    backend.setMode(OutputMode::Exclusive);
    backend.setDevice("main");
    const std::size_t errorsBefore = deviceErrors();
    std::string error;
    auto begin = std::chrono::steady_clock::now();
    EXPECT_FALSE(engine.start(backend, error));
    // 300 ms and 100 ms make 0.4 s; the bound leaves 10 ms for rounding of the clocks.
    EXPECT_GE(secondsSince(begin), 0.39);
    EXPECT_EQ(error, notResponding);
    EXPECT_EQ(deviceErrors() - errorsBefore, 1u);

    letReleasedThreadFinish();
    // The released thread has run to its end by now. Had it still written the engine's byte, the
    // state would no longer be Starting.
    EXPECT_EQ(engine.state(), EngineState::Starting);
    EXPECT_FALSE(backend.status().valid);

    // The next start runs on a fresh state with the same mode and device.
    EXPECT_TRUE(engine.start(backend, error)) << error;
    EXPECT_TRUE(backend.status().backend.exclusive);
    // Neither setter was called again, so the mode and the device must have been carried over to
    // the new state.
    EXPECT_EQ(backend.status().backend.endpointId, "main");
    backend.stop();
}

// Turns the parameter into a test name. The default branch keeps the function complete for calls
// that the list below does not use.
std::string hangName(const ::testing::TestParamInfo<va::Call>& info)
{
    switch (info.param) {
    case va::Call::Activate:
        return "Activate";
    case va::Call::Initialize:
        return "Initialize";
    case va::Call::GetService:
        return "GetService";
    case va::Call::Start:
        return "Start";
    default:
        return "Other";
    }
}

INSTANTIATE_TEST_SUITE_P(HangingCalls, MissingStartReport,
                         ::testing::Values(va::Call::Activate, va::Call::Initialize, va::Call::GetService,
                                           va::Call::Start),
                         hangName);

TEST(OutputHang, ThreadEndingWithinTheGraceIsJoinedWithoutLog)
{
    // The grace is 3000 ms here, so a thread released at 600 ms has missed the 300 ms deadline but
    // ends well before it would be given up at 3300 ms.
    setOutputDeadlines({300ms, 3000ms, 3000ms, 2000ms});
    VirtualSound sound(hangingIn(va::Call::Initialize));
    EngineSide engine(48000, 2);
    engine.publish(sixteenBitStereo(48000));
    WasapiSharedBackend backend;
    const std::size_t errorsBefore = deviceErrors();
    // The release must come from a second thread, because start() blocks this one until the
    // deadline and the grace are over.
    std::thread releaser([] {
        std::this_thread::sleep_for(600ms);
        va::releaseHangs();
    });
    std::string error;
    EXPECT_FALSE(engine.start(backend, error));
    releaser.join();
    EXPECT_EQ(error, notResponding);
    // The caller still gets the time-out error, but since the thread could be joined, nothing is
    // logged about an abandoned one.
    EXPECT_EQ(deviceErrors(), errorsBefore);
    EXPECT_EQ(engine.state(), EngineState::Stopped);  // it ran, saw Quit and ended the stream
}

TEST(OutputHang, StopHangIsAbandonedAndTheNextStreamStaysBitExact)
{
    setOutputDeadlines({8000ms, 1000ms, 300ms, 2000ms});
    va::Configuration configuration = hangingIn(va::Call::Stop, 1.0);  // the second stream outlasts the check
    // The device accepts a single exclusive format, 16-bit stereo at 44.1 kHz, so the capture can
    // be compared byte for byte with the decoded file.
    configuration.endpoints.front().exclusiveFormats = {{44100, 2, 16, 16, false, 0, 0}};
    VirtualSound sound(configuration);
    const std::string flac = shellQuote(fixture("output/s16-44k.flac").string());
    const std::vector<std::uint8_t> doubles = ffmpegBytes("-i " + flac + " -f f64le");
    EngineSide engine(44100, 2);
    engine.publish(sixteenBitStereo(44100));
    WasapiSharedBackend backend;
    backend.setMode(OutputMode::Exclusive);

    // The false leaves the end of the stream open, so the first stream cannot end by itself before
    // it is stopped.
    engine.feed(doubles, false);
    std::string error;
    ASSERT_TRUE(engine.start(backend, error)) << error;
    // 100000 bytes are 6250 frames, about 0.14 s, so the stop meets a stream that is truly
    // playing.
    ASSERT_TRUE(waitUntil([&] { return backend.bytesConsumed() > 100000; }, 3000ms));
    const std::size_t errorsBefore = deviceErrors();
    auto begin = std::chrono::steady_clock::now();
    backend.stop();
    EXPECT_LT(secondsSince(begin), 0.3 * timingScale() + 1.0);
    EXPECT_EQ(deviceErrors() - errorsBefore, 1u);
    EXPECT_EQ(va::hungCalls(), 1);

    // The engine clears its ring once the output is stopped, then plays the file again.
    engine.joinFeeder();
    engine.ring.clear();
    engine.endOfStream = false;
    engine.feed(doubles, true);
    ASSERT_TRUE(waitUntil([&] { return engine.ring.queuedBytes() > 0; }, 2000ms));
    ASSERT_TRUE(engine.start(backend, error)) << error;
    // The old thread is released while the new stream plays, as that is when a late write to the
    // byte, the registry or the ring would show.
    letReleasedThreadFinish();
    EXPECT_EQ(engine.state(), EngineState::Playing);  // the abandoned thread did not write Stopped
    EXPECT_TRUE(backend.status().valid);
    ASSERT_TRUE(waitUntil([&] { return engine.state() == EngineState::Stopped; }, 10000ms));
    backend.stop();

    ASSERT_EQ(sound.captureCount(), 2u);
    std::vector<std::uint8_t> expected = ffmpegBytes("-i " + flac + " -f s16le");
    std::vector<std::uint8_t> capture = sound.captureBytes(1);
    // The capture may be longer than the file, as the last buffer is filled up. The size check
    // also keeps std::equal from reading past its end.
    ASSERT_GE(capture.size(), expected.size());
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), capture.begin()));
}

// Sets no deadlines, so the real ones apply: 8 s for the start and 1 s of grace make about 9 s,
// which the bounds enclose.
TEST(OutputHang, RealStartDeadlineIsEightSeconds)
{
    VirtualSound sound(hangingIn(va::Call::Initialize));
    EngineSide engine(48000, 2);
    engine.publish(sixteenBitStereo(48000));
    WasapiSharedBackend backend;
    std::string error;
    auto begin = std::chrono::steady_clock::now();
    EXPECT_FALSE(engine.start(backend, error));
    const double seconds = secondsSince(begin);
    EXPECT_GE(seconds, 8.9);
    EXPECT_LT(seconds, 10.5);
    EXPECT_EQ(error, notResponding);
}

// The start fails at once and its clean-up then blocks. The caller must get the start failure and
// not the time-out text, after the short stop deadline.
TEST(OutputHang, FailedStartWhoseCleanUpHangsIsBounded)
{
    setOutputDeadlines({8000ms, 1000ms, 300ms, 2000ms});
    va::Configuration configuration = hangingIn(va::Call::ReleaseClient);
    configuration.startFailures = 1;
    VirtualSound sound(configuration);
    EngineSide engine(48000, 2);
    engine.publish(sixteenBitStereo(48000));
    WasapiSharedBackend backend;
    const std::size_t errorsBefore = deviceErrors();
    std::string error;
    auto begin = std::chrono::steady_clock::now();
    EXPECT_FALSE(engine.start(backend, error));
    EXPECT_LT(secondsSince(begin), 0.3 * timingScale() + 1.0);
    EXPECT_EQ(error, "The audio device could not be started (error 0x80004005).");
    EXPECT_EQ(deviceErrors() - errorsBefore, 1u);
    EXPECT_EQ(va::hungCalls(), 1);
    letReleasedThreadFinish();
    engine.feed(std::vector<std::uint8_t>(4800 * 16, 0));
    // The one scripted start failure has been used up, so the same backend must now start on a
    // fresh state.
    EXPECT_TRUE(engine.start(backend, error)) << error;
    backend.stop();
}

TEST(OutputHang, SecondStartWhileThePreviousStreamWillNotStop)
{
    setOutputDeadlines({8000ms, 1000ms, 300ms, 2000ms});
    VirtualSound sound(hangingIn(va::Call::Stop, 1.0));
    EngineSide engine(48000, 2);
    engine.publish(sixteenBitStereo(48000));
    engine.feed(std::vector<std::uint8_t>(48000 * 16, 0), false);
    WasapiSharedBackend backend;
    std::string error;
    ASSERT_TRUE(engine.start(backend, error)) << error;
    // The new start stops the old stream first; that stop hangs and is given up, and the new
    // stream runs on fresh state instead of failing after the start deadline.
    auto begin = std::chrono::steady_clock::now();
    EXPECT_TRUE(engine.start(backend, error)) << error;
    EXPECT_LT(secondsSince(begin), 0.3 * timingScale() + 1.0);
    EXPECT_EQ(engine.state(), EngineState::Playing);
    letReleasedThreadFinish();
    // Checked again after the release: the old thread has had time to finish and must not have
    // written Stopped over the running stream's state.
    EXPECT_EQ(engine.state(), EngineState::Playing);
    backend.stop();
    EXPECT_EQ(engine.state(), EngineState::Stopped);
}
