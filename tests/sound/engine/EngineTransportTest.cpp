// The engine's edge cases of starting, pausing, seeking, stopping and restarting, as one table:
// each row scripts an engine on a fake output and checks what the output took.
#include <gtest/gtest.h>

#include <functional>
#include <thread>

#include "tests/sound/engine/EngineRig.h"
#include "tests/sound/output/OutputRig.h"
#include "tests/support/Fixtures.h"

namespace Corvelane {
namespace {

using namespace CorvelaneTest;
using Pace = FakeSoundOutput::Pace;
using std::chrono::milliseconds;

// Frames the fake output takes in one device period at the clip's rate; the position limits below
// are multiples of it.
constexpr std::uint64_t periodFrames = 48000 * FakeSoundOutput::periodMs / 1000;
const char* const busyText =
    "The audio device is in use by another program in exclusive mode. Close that program, or switch the "
    "output mode to Shared, and try again.";

std::filesystem::path clip()
{
    return fixture("engine/clip48.flac");
}

// One row of the table. The name becomes part of the test's name, the pace decides how the fake
// output consumes frames, and the script does all the driving and checking.
struct TransportCase {
    const char* name;
    Pace pace;
    std::function<void(EngineRig&)> script;
};

// GoogleTest finds this by argument lookup and prints the row's name in failures instead of the
// raw bytes of the struct.
void PrintTo(const TransportCase& c, std::ostream* out)
{
    *out << c.name;
}

class EngineTransport : public ::testing::TestWithParam<TransportCase> {};

// Each row gets a fresh rig, so no state carries over from one script to the next.
TEST_P(EngineTransport, Case)
{
    EngineRig rig(GetParam().pace);
    GetParam().script(rig);
}

// Starts playback and reports the engine's error text on failure. The ASSERT leaves only this
// helper, so a script goes on to its next line even when the start failed.
void startOk(AudioEngine& engine)
{
    std::string error;
    ASSERT_TRUE(engine.startPlayback(error)) << error;
}

void startTwiceStartsOnce(EngineRig& rig)
{
    rig.open(clip());
    startOk(*rig.engine);
    startOk(*rig.engine);
    // The second start finds the engine already playing and must not open another run on the
    // output.
    EXPECT_EQ(rig.output->runs().size(), 1u);
    EXPECT_EQ(rig.engine->state(), EngineState::Playing);
}

void pauseWhileStartingDoesNothing(EngineRig& rig)
{
    rig.open(clip());
    // Holding the start keeps startPlayback blocked, which makes the short Starting state
    // observable. That is why the start runs on a worker thread while this one calls pause.
    rig.output->holdStarts(true);
    std::thread worker([&] { startOk(*rig.engine); });
    ASSERT_TRUE(rig.waitForState(EngineState::Starting));
    rig.engine->pause();
    rig.output->releaseStart();
    worker.join();
    // The pause must be neither passed to the output nor remembered for later: once released, the
    // engine plays and its position moves.
    EXPECT_EQ(rig.output->pauseCalls(), 0);
    EXPECT_EQ(rig.engine->state(), EngineState::Playing);
    EXPECT_TRUE(waitUntil([&] { return rig.engine->positionFrames() > 0; }, milliseconds(2000)));
}

void seekWhilePausedEndsPaused(EngineRig& rig)
{
    rig.open(clip());
    startOk(*rig.engine);
    // Playback gets more than two periods in before the pause, so the seek has a stream in
    // progress to replace.
    ASSERT_TRUE(waitUntil([&] { return rig.engine->positionFrames() > 2 * periodFrames; }, milliseconds(2000)));
    rig.engine->pause();
    ASSERT_TRUE(rig.waitForState(EngineState::Paused));
    std::string error;
    ASSERT_TRUE(rig.engine->seek(48000, error)) << error;
    ASSERT_TRUE(rig.waitForState(EngineState::Paused, milliseconds(200)));
    const std::uint64_t position = rig.engine->positionFrames();
    // What the output took before the pause command took effect: about one device period.
    EXPECT_GE(position, 48000u);
    // Two periods are allowed rather than one, widened by the timing scale for slow builds.
    EXPECT_LE(position, 48000u + 2 * periodFrames * static_cast<std::uint64_t>(timingScale()));
    // A stream that was still running would move the position during this sleep.
    std::this_thread::sleep_for(milliseconds(50));
    EXPECT_EQ(rig.engine->positionFrames(), position);
    EXPECT_EQ(rig.engine->state(), EngineState::Paused);
    const auto taken = rig.output->lastCapture();
    // The amount taken before the pause varies from run to run, so the reference is cut to the
    // same number of frames. The comparison proves that the new stream began exactly at 48000.
    EXPECT_TRUE(taken == leadingFrames(referenceFrames(clip(), 48000), taken.size() / stereoFrameBytes));
    startOk(*rig.engine);
    EXPECT_TRUE(rig.waitForState(EngineState::Playing));
}

void seekWhileStoppedMovesOnlyTheDecoder(EngineRig& rig)
{
    rig.open(clip());
    std::string error;
    ASSERT_TRUE(rig.engine->seek(24000, error)) << error;
    EXPECT_EQ(rig.engine->state(), EngineState::Stopped);
    // Seeking while stopped opens no run on the output, yet the position already shows the target.
    EXPECT_TRUE(rig.output->runs().empty());
    EXPECT_EQ(rig.engine->positionFrames(), 24000u);
    rig.playToEnd();
    EXPECT_TRUE(rig.output->lastCapture() == referenceFrames(clip(), 24000));
    // The clock counts from the seek target: 24000 plus the 72000 frames that were left gives
    // 96000.
    EXPECT_EQ(rig.engine->positionFrames(), clipFrames);
}

void stopThenStartPlaysFromTheBeginning(EngineRig& rig)
{
    rig.open(clip());
    std::string error;
    ASSERT_TRUE(rig.engine->seek(24000, error)) << error;
    startOk(*rig.engine);
    // The stepped output takes only what it is allowed, here 4800 frames or 76800 bytes. The
    // position therefore comes to rest at exactly 24000 + 4800 = 28800 and can be tested for
    // equality.
    rig.output->allow(4800 * stereoFrameBytes);
    ASSERT_TRUE(waitUntil([&] { return rig.engine->positionFrames() == 28800; }, milliseconds(2000)));
    rig.engine->stop();
    EXPECT_EQ(rig.engine->state(), EngineState::Stopped);
    startOk(*rig.engine);
    // A stop drops the earlier seek target as well, so this start begins at 0 and not at 24000 or
    // 28800.
    EXPECT_EQ(rig.engine->positionFrames(), 0u);
    rig.output->allow(clipFrames * stereoFrameBytes);
    ASSERT_TRUE(rig.waitForState(EngineState::Stopped));
    EXPECT_TRUE(rig.output->lastCapture() == referenceFrames(clip()));
}

void aStartAfterThePlayOutCountsFromZero(EngineRig& rig)
{
    rig.open(clip());
    std::string error;
    ASSERT_TRUE(rig.engine->seek(72000, error)) << error;
    startOk(*rig.engine);
    // The allowance covers the whole clip although only 24000 frames remain, so the stream is sure
    // to reach its end.
    rig.output->allow(clipFrames * stereoFrameBytes);
    ASSERT_TRUE(rig.waitForState(EngineState::Stopped));
    EXPECT_EQ(rig.engine->positionFrames(), clipFrames);
    // The stream played out by itself; the next start rewinds the file and the clock with it.
    startOk(*rig.engine);
    EXPECT_EQ(rig.engine->positionFrames(), 0u);
    rig.output->allow(4800 * stereoFrameBytes);
    ASSERT_TRUE(waitUntil([&] { return rig.engine->positionFrames() == 4800; }, milliseconds(2000)));
    EXPECT_TRUE(rig.output->lastCapture() == referenceFrames(clip(), 0, 4800));
}

void restartAtWhilePausedEndsPlaying(EngineRig& rig)
{
    rig.open(clip());
    startOk(*rig.engine);
    rig.engine->pause();
    ASSERT_TRUE(rig.waitForState(EngineState::Paused));
    std::string error;
    // Unlike a seek, which keeps a paused engine paused, restartAt goes on to play.
    ASSERT_TRUE(rig.engine->restartAt(60000, error)) << error;
    ASSERT_TRUE(rig.waitForState(EngineState::Playing));
    // One run comes from the first start and one from the restart.
    EXPECT_EQ(rig.output->runs().size(), 2u);
    ASSERT_TRUE(rig.waitForState(EngineState::Stopped));
    EXPECT_TRUE(rig.output->lastCapture() == referenceFrames(clip(), 60000));
}

void volumeAndMuteReachTheOutput(EngineRig& rig)
{
    rig.open(clip());
    rig.engine->setVolume(0.5f);
    EXPECT_EQ(rig.output->volume(), 0.5f);
    rig.engine->setMuted(true);
    // Muting sends 0 to the output while the engine keeps 0.5, which the unmute below brings back.
    // Starting while muted must not let the stored volume through.
    EXPECT_EQ(rig.output->volume(), 0.0f);
    startOk(*rig.engine);
    EXPECT_EQ(rig.output->volume(), 0.0f);
    rig.engine->setMuted(false);
    EXPECT_EQ(rig.output->volume(), 0.5f);
    rig.engine->setVolume(1.7f);
    // Volumes are limited to the range 0 to 1: 1.7 becomes 1.0 and -0.2 becomes 0.0.
    EXPECT_EQ(rig.engine->volume(), 1.0f);
    EXPECT_EQ(rig.output->volume(), 1.0f);
    rig.engine->setVolume(-0.2f);
    EXPECT_EQ(rig.output->volume(), 0.0f);
}

void aFailedStartRetriesFromItsPosition(EngineRig& rig)
{
    rig.open(fixture("engine/long48.flac"));
    std::string error;
    ASSERT_TRUE(rig.engine->seek(30 * 48000, error)) << error;
    const std::string mark = logMark();
    // Just one start is made to fail, so the retry further down meets a working output.
    rig.output->failStarts(1, busyText);
    EXPECT_FALSE(rig.engine->startPlayback(error));
    EXPECT_EQ(error, busyText);
    EXPECT_EQ(rig.engine->state(), EngineState::Stopped);
    EXPECT_EQ(logMessagesSince(mark, "play"), std::vector<std::string>{std::string("Playback did not start: ") + busyText});
    startOk(*rig.engine);
    // The failed start must leave the seek target in place: the retry begins at 30 s, frame
    // 1440000, without another seek.
    EXPECT_EQ(rig.engine->positionFrames(), 30u * 48000);
    rig.output->allow(4800 * stereoFrameBytes);
    ASSERT_TRUE(waitUntil([&] { return rig.engine->positionFrames() == 30 * 48000 + 4800; }, milliseconds(2000)));
    EXPECT_TRUE(rig.output->lastCapture() == referenceFrames(fixture("engine/long48.flac"), 30 * 48000, 30 * 48000 + 4800));
}

void nothingOpenCannotStart(EngineRig& rig)
{
    const std::string mark = logMark();
    std::string error;
    // Built from the folder of an existing fixture, so that only the file itself is missing.
    const auto missing = fixture("engine/clip48.flac").parent_path() / "missing.flac";
    EXPECT_FALSE(rig.engine->open(missing, error));
    EXPECT_EQ(error, "The audio file could not be opened: No such file or directory");
    EXPECT_EQ(logMessagesSince(mark, "open"), std::vector<std::string>{"Cannot open " + missing.string() + ": " + error});
    EXPECT_FALSE(rig.engine->startPlayback(error));
    EXPECT_EQ(error, "Open an audio file before starting playback.");
    // A restart without a file is refused with the same text as a plain start, and neither one
    // reaches the output.
    EXPECT_FALSE(rig.engine->restartAt(0, error));
    EXPECT_EQ(error, "Open an audio file before starting playback.");
    EXPECT_TRUE(rig.output->runs().empty());
}

void closeForgetsTheFile(EngineRig& rig)
{
    rig.open(clip());
    startOk(*rig.engine);
    rig.engine->close();
    EXPECT_EQ(rig.engine->state(), EngineState::Stopped);
    // After a close, length and position both read 0, and a start is refused as if no file had
    // been opened.
    EXPECT_EQ(rig.engine->lengthFrames(), 0u);
    EXPECT_EQ(rig.engine->positionFrames(), 0u);
    std::string error;
    EXPECT_FALSE(rig.engine->startPlayback(error));
    EXPECT_EQ(error, "Open an audio file before starting playback.");
}

// Real time leaves room to act in the middle of playback, stepping makes exact positions testable,
// and flat out gets quickly to the end of the stream. The row names become test names, so they
// hold letters only.
INSTANTIATE_TEST_SUITE_P(Table, EngineTransport, ::testing::Values(
    TransportCase{"StartTwiceStartsOnce", Pace::RealTime, startTwiceStartsOnce},
    TransportCase{"PauseWhileStartingDoesNothing", Pace::RealTime, pauseWhileStartingDoesNothing},
    TransportCase{"SeekWhilePausedEndsPausedWithinAPeriod", Pace::RealTime, seekWhilePausedEndsPaused},
    TransportCase{"SeekWhileStoppedMovesOnlyTheDecoder", Pace::FlatOut, seekWhileStoppedMovesOnlyTheDecoder},
    TransportCase{"StopThenStartPlaysFromTheBeginning", Pace::Stepped, stopThenStartPlaysFromTheBeginning},
    TransportCase{"AStartAfterThePlayOutCountsFromZero", Pace::Stepped, aStartAfterThePlayOutCountsFromZero},
    TransportCase{"RestartAtWhilePausedEndsPlaying", Pace::FlatOut, restartAtWhilePausedEndsPlaying},
    TransportCase{"VolumeAndMuteReachTheOutput", Pace::Stepped, volumeAndMuteReachTheOutput},
    TransportCase{"AFailedStartRetriesFromItsPosition", Pace::Stepped, aFailedStartRetriesFromItsPosition},
    TransportCase{"NothingOpenCannotStart", Pace::FlatOut, nothingOpenCannotStart},
    TransportCase{"CloseForgetsTheFile", Pace::RealTime, closeForgetsTheFile}),
    [](const ::testing::TestParamInfo<TransportCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace Corvelane
