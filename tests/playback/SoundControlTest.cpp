// Audio stream switches, the sound start with its fallbacks, sound settings changes, output
// failures and open errors.
#include "tests/playback/ControllerRig.h"

#include "platform/text/Paths.h"
#include "tests/support/Fixtures.h"

#include <gtest/gtest.h>

namespace CorvelaneTest {
namespace {

using Corvelane::OutputMode;
using CorvelaneVideo::PlaybackController;
using CorvelaneVideo::SoundSettings;

// Reduces a run to the numbers of the beeps consumed in it, in the order consumedBeeps gives them,
// so that a test can compare what was heard with a plain list.
std::vector<int> beepSeconds(const FakeSoundOutput::Run& run)
{
    std::vector<int> seconds;
    for (const ConsumedBeep& beep : consumedBeeps(run))
        seconds.push_back(beep.second);
    return seconds;
}

TEST(AudioSwitch, WhilePlayingTheSecondStreamGoesOnFromThePosition)
{
    ControllerRig rig;
    ASSERT_TRUE(rig.open("playback/twoaudio.mkv")) << rig.openError;
    EXPECT_EQ(rig.controller->audioStream, 1);
    EXPECT_FALSE(rig.controller->selectAudioStream(0));  // the video stream
    EXPECT_TRUE(rig.controller->selectAudioStream(1));   // already playing
    rig.controller->play();
    ASSERT_TRUE(rig.playUntil(1.2));
    ASSERT_TRUE(rig.controller->selectAudioStream(2));
    ASSERT_TRUE(rig.runUntil([&] { return rig.finished > 0; }, 6000));
    // Only the real switch is reported: the refused stream 0 and the stream already playing leave
    // no entry.
    EXPECT_EQ(rig.audioStreams, std::vector<int>{2});
    EXPECT_EQ(rig.controller->audioStream, 2);
    const auto runs = rig.output->runs();
    ASSERT_GE(runs.size(), 2u);
    // The first stream beeps on the whole seconds. Its run has to stop between 1 s and 2 s, or
    // beep 2 would turn up here too.
    EXPECT_EQ(beepSeconds(runs.front()), std::vector<int>({0, 1}));
    // The second stream's beeps sound at k + 0.5 s: from 1.2 s on, those of 1, 2 and 3.
    EXPECT_EQ(beepSeconds(runs.back()), std::vector<int>({1, 2, 3}));
    EXPECT_TRUE(rig.errors.empty());
}

TEST(AudioSwitch, WhilePausedThenPlay)
{
    ControllerRig rig;
    ASSERT_TRUE(rig.open("playback/twoaudio.mkv")) << rig.openError;
    rig.controller->seek(1.0);
    ASSERT_TRUE(rig.controller->selectAudioStream(2));
    // The switch is complete when it is reported, so play waits for that; the paused position must
    // not move meanwhile.
    ASSERT_TRUE(rig.runUntil([&] { return !rig.audioStreams.empty(); }, 3000));
    EXPECT_NEAR(rig.controller->position(), 1.0, 0.001);
    rig.controller->play();
    ASSERT_TRUE(rig.runUntil([&] { return rig.finished > 0; }, 6000));
    // From 1.0 s the second stream still has its beeps at 1.5, 2.5 and 3.5 s; the one at 0.5 s is
    // behind the position.
    EXPECT_EQ(beepSeconds(rig.output->runs().back()), std::vector<int>({1, 2, 3}));
}

TEST(AudioSwitch, RightAfterASeekOpensAtTheSeekTarget)
{
    ControllerRig rig;
    ASSERT_TRUE(rig.open("playback/twoaudio.mkv")) << rig.openError;
    rig.controller->play();
    rig.run(200);
    rig.controller->seek(2.2);
    // No event loop runs between the seek and the switch, so the new stream has to take the
    // pending target of 2.2 s and not the roughly 0.2 s played before it.
    ASSERT_TRUE(rig.controller->selectAudioStream(2));
    ASSERT_TRUE(rig.runUntil([&] { return rig.finished > 0; }, 6000));
    // Only the beeps at 2.5 and 3.5 s lie after the target; opening at the old position would add
    // 0 and 1.
    EXPECT_EQ(beepSeconds(rig.output->runs().back()), std::vector<int>({2, 3}));
}

TEST(AudioSwitch, AFailedStartBringsTheOldSoundBack)
{
    ControllerRig rig;
    ASSERT_TRUE(rig.open("playback/twoaudio.mkv")) << rig.openError;
    rig.controller->play();
    ASSERT_TRUE(rig.playUntil(0.3));
    // Set when the first stream already plays, so that the single failure hits the start for
    // stream 2 and the start that restores stream 1 succeeds.
    rig.output->failStarts(1, "The audio device could not be started.");
    ASSERT_TRUE(rig.controller->selectAudioStream(2));
    ASSERT_TRUE(rig.runUntil([&] { return !rig.errors.empty(); }, 3000));
    EXPECT_EQ(rig.errors.front(), "The audio device could not be started.");
    EXPECT_EQ(rig.controller->audioStream, 1);
    // A switch that was taken back is not reported as a change of stream.
    EXPECT_TRUE(rig.audioStreams.empty());
    ASSERT_TRUE(rig.runUntil([&] { return rig.finished > 0; }, 6000));
    // The first stream played on: its beeps 1, 2 and 3 in the restored run.
    EXPECT_EQ(beepSeconds(rig.output->runs().back()), std::vector<int>({1, 2, 3}));
}

TEST(SoundStart, BusyExclusiveDeviceFallsBackToSharedOnce)
{
    ControllerRig rig;
    SoundSettings settings;
    settings.mode = OutputMode::Exclusive;
    rig.controller->setSoundSettings(settings);
    rig.output->setExclusiveBusy(true);
    ASSERT_TRUE(rig.open("playback/keys60.mkv")) << rig.openError;
    rig.controller->play();
    rig.run(300);
    auto runs = rig.output->runs();
    // The fake keeps a failed start as a run as well, so the refused exclusive start and the
    // shared one after it make two.
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[0].mode, OutputMode::Exclusive);
    EXPECT_FALSE(runs[0].succeeded);
    EXPECT_EQ(runs[1].mode, OutputMode::Shared);
    EXPECT_TRUE(runs[1].succeeded);
    EXPECT_EQ(rig.fellBack, 1);
    // The fallback changes the mode of the run only; the settings keep the mode that was asked
    // for.
    EXPECT_EQ(rig.controller->soundSettings.mode, OutputMode::Exclusive);
    EXPECT_TRUE(rig.errors.empty());

    // Mode 1 lands on the target itself. The frame count below is measured from 29.9 s and would
    // not hold from a key frame.
    rig.controller->seekMode = 1;
    // Just before 30 s, so that the beep of 30 s is whole in the run after the seek.
    rig.controller->seek(29.9);
    ASSERT_TRUE(rig.playUntil(31.1));
    runs = rig.output->runs();
    ASSERT_TRUE(runs.back().succeeded);
    // The run after the seek is shared again although the settings still say exclusive.
    EXPECT_EQ(runs.back().mode, OutputMode::Shared);
    const std::vector<ConsumedBeep> beeps = consumedBeeps(runs.back());
    ASSERT_FALSE(beeps.empty());
    EXPECT_EQ(beeps.front().second, 30);
    // The beep comes 0.1 s after the target, which is 4800 frames at 48000 a second; the tolerance
    // of 1500 frames is about 31 ms.
    EXPECT_NEAR(double(beeps.front().frame), 4800.0, 1500.0);
}

TEST(SoundStart, ReceiverPassthroughDoesNotFallBack)
{
    ControllerRig rig;
    SoundSettings settings;
    settings.mode = OutputMode::Exclusive;
    settings.receiver = true;
    rig.controller->setSoundSettings(settings);
    rig.output->setExclusiveBusy(true);
    ASSERT_TRUE(rig.open("playback/avsync4.mkv")) << rig.openError;
    rig.controller->play();
    // The error is there as soon as play returns, with no event loop run in between.
    ASSERT_EQ(rig.errors.size(), 1u);
    EXPECT_EQ(rig.errors[0], FakeSoundOutput::exclusiveBusyText);
    EXPECT_EQ(rig.fellBack, 0);
    // One start call means that no second attempt was made in shared mode.
    EXPECT_EQ(rig.output->startCalls(), 1);
    const double at = rig.controller->position();
    rig.run(300);
    EXPECT_GT(rig.controller->position(), at + 0.2);  // the steady clock runs
}

TEST(SoundSettingsChange, EqualiserOnlyDoesNotRestartTheOutput)
{
    ControllerRig rig;
    ASSERT_TRUE(rig.open("playback/avsync4.mkv")) << rig.openError;
    rig.controller->play();
    rig.run(200);
    // Starts from the settings in use, so that the equaliser is the only difference and the start
    // made by play stays the only one.
    SoundSettings settings = rig.controller->soundSettings;
    settings.eq = true;
    settings.eqGains[2] = 6.0;
    rig.controller->setSoundSettings(settings);
    rig.run(100);
    EXPECT_EQ(rig.output->startCalls(), 1);
    EXPECT_EQ(rig.controller->soundSettings, settings);
}

TEST(SoundSettingsChange, RejectedDeviceRestoresTheOldSettings)
{
    ControllerRig rig;
    ASSERT_TRUE(rig.open("playback/avsync4.mkv")) << rig.openError;
    rig.controller->play();
    ASSERT_TRUE(rig.playUntil(0.3));
    rig.output->rejectDevice("gone");
    SoundSettings settings = rig.controller->soundSettings;
    settings.device = "gone";
    rig.controller->setSoundSettings(settings);
    // The rejection, its message and the return to the old device all happen inside
    // setSoundSettings, so they are checked without running the event loop.
    EXPECT_EQ(rig.rejected, 1);
    ASSERT_EQ(rig.errors.size(), 1u);
    EXPECT_EQ(rig.errors[0], "The device did not accept the settings: The audio device could not be opened.");
    EXPECT_EQ(rig.controller->soundSettings.device, "");
    EXPECT_TRUE(rig.output->runs().back().succeeded);
    ASSERT_TRUE(rig.runUntil([&] { return rig.finished > 0; }, 6000));
    // The restored run begins after 0.3 s, so beep 0 is not in it.
    EXPECT_EQ(beepSeconds(rig.output->runs().back()), std::vector<int>({1, 2, 3}));
}

TEST(SoundFailure, OutputThatNeverStartsLeavesTheSteadyClock)
{
    ControllerRig rig;
    // Far more failures than this playback makes starts, so that no later attempt brings the sound
    // back.
    rig.output->failStarts(1000, "The audio endpoint could not be opened.");
    ASSERT_TRUE(rig.open("playback/avsync4.mkv")) << rig.openError;
    rig.controller->play();
    ASSERT_EQ(rig.errors.size(), 1u);
    EXPECT_EQ(rig.errors[0], "The audio endpoint could not be opened.");
    EXPECT_FALSE(rig.controller->hasAudio);
    ASSERT_TRUE(rig.runUntil([&] { return rig.finished > 0; }, 6000));
    // Four seconds at 25 pictures a second end with index 99; 98 leaves room for one picture
    // missing at the end.
    EXPECT_GE(rig.sink.shown.back().index, 98);
}

TEST(SoundFailure, LostDeviceIsNotTheEndOfTheFile)
{
    ControllerRig rig;
    ASSERT_TRUE(rig.open("playback/sound.flac")) << rig.openError;
    const auto began = std::chrono::steady_clock::now();
    rig.controller->play();
    ASSERT_TRUE(rig.playUntil(0.5));
    rig.output->loseDevice("The audio device was removed.");
    ASSERT_TRUE(rig.runUntil([&] { return !rig.errors.empty(); }, 1000));
    EXPECT_EQ(rig.errors[0], "The audio device was removed.");
    // With the sound gone the playback must go on: the error arrives first, and finished only
    // follows when the duration has passed.
    EXPECT_EQ(rig.finished, 0);
    EXPECT_EQ(rig.controller->state, PlaybackController::Playing);
    ASSERT_TRUE(rig.runUntil([&] { return rig.finished > 0; }, 4000));
    const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    // Timed from play: about 0.5 s with sound and the remaining 1.5 s on the steady clock, 2 s
    // together.
    EXPECT_NEAR(took, 2.0, 0.15 * timingScale());
}

TEST(TailSeek, PastTheSoundRunsOnTheSteadyClockWithoutReplaying)
{
    ControllerRig rig;
    ASSERT_TRUE(rig.open("playback/shortsound.mkv")) << rig.openError;
    rig.controller->play();
    ASSERT_TRUE(rig.playUntil(0.3));
    rig.controller->seekMode = 1;
    rig.controller->seek(3.0);
    // Taken after the seek, so that the loop below looks only at runs started later, such as one
    // from the pause and play.
    const std::size_t runsAtSeek = rig.output->runs().size();
    rig.run(500);
    rig.controller->pause();
    rig.controller->play();
    ASSERT_TRUE(rig.runUntil([&] { return rig.finished > 0; }, 4000));
    const auto runs = rig.output->runs();
    // A later run may exist but must hold no beep; one would mean that sound from before the
    // target was played again.
    for (std::size_t i = runsAtSeek; i < runs.size(); ++i)
        EXPECT_TRUE(beepSeconds(runs[i]).empty()) << "run " << i;
    EXPECT_EQ(beepSeconds(runs.front()), std::vector<int>{0});
    // Index 123 is due at 4.92 s, so the pictures ran on for almost two seconds after the target.
    EXPECT_GE(rig.sink.shown.back().index, 123);
}

TEST(OpenErrors, MissingFileKeepsTheOldPlayback)
{
    ControllerRig rig;
    ASSERT_TRUE(rig.open("playback/avsync4.mkv")) << rig.openError;
    rig.controller->play();
    std::string error;
    EXPECT_FALSE(rig.controller->open(platform::pathToWide(fixtureDir() / "playback/missing.mkv"), error));
    // Only the beginning of the message is compared, as rfind from position 0 can match nowhere
    // else; the reason after it is left open.
    EXPECT_EQ(error.rfind("The file could not be opened: ", 0), 0u) << error;
    EXPECT_EQ(rig.controller->state, PlaybackController::Playing);
    EXPECT_TRUE(rig.playUntil(1.0));
    // The failed open must leave the path alone too, not just the running playback.
    EXPECT_EQ(rig.controller->path, platform::pathToWide(fixture("playback/avsync4.mkv")));
}

TEST(OpenErrors, SubtitleOnlyFileHasNothingToPlay)
{
    ControllerRig rig;
    EXPECT_FALSE(rig.open("playback/subtitles-only.mkv"));
    EXPECT_EQ(rig.openError, "This file has no video and no sound that can be played.");
    // Nothing was open before, so the failed open leaves the controller closed.
    EXPECT_EQ(rig.controller->state, PlaybackController::Closed);
}

TEST(OpenErrors, NonAsciiNameOpens)
{
    ControllerRig rig;
    ASSERT_TRUE(rig.open("playback/vidéo ü.mkv")) << rig.openError;
    EXPECT_TRUE(rig.controller->hasAudio);
    EXPECT_TRUE(rig.controller->hasVideo);
    // Waiting for a picture proves that the file is decoded as well, not merely opened.
    EXPECT_TRUE(rig.runUntil([&] { return !rig.sink.shown.empty(); }, 2000));
}

}  // namespace
}  // namespace CorvelaneTest
