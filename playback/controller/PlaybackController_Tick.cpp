// The 4 ms tick: worker results, A-B repeat, the sound restart after a seek, frame pacing and
// the end of playback; and its pace, slower while a paused or ended playback waits for nothing.
#include "playback/controller/PlaybackController.h"

#include <cmath>

namespace CorvelaneVideo {

namespace {

constexpr double repeatWindowSeconds = 5.0;
constexpr double soundQueuedToResume = 0.12;
constexpr auto soundResumeAnyway = std::chrono::milliseconds(1500);
constexpr auto restartLate = std::chrono::seconds(10);
constexpr int ticksPerPosition = 25;
constexpr int tickIntervalMs = 4;
// A paused picture stands still: a tick this rare only notices a decoder error, and costs less
// than other players' wake-ups while paused. Whatever gives the tick work (a seek, a frame step,
// play, the audio worker) brings the 4 ms pace back first.
constexpr int restingTickIntervalMs = 2000;

}  // namespace

void PlaybackController::tick()
{
    tickSteps();
    restWhenIdle();
}

void PlaybackController::tickSoon()
{
    // Setting the interval restarts the timer: only a resting one is reset.
    if (timer.interval() != tickIntervalMs)
        timer.setInterval(tickIntervalMs);
}

// Nothing waits for a tick while the playback stands and no picture, sound restart or worker
// result is due; a resting wake-up costs what a 4 ms one does, so the rest saves all but 1/500.
void PlaybackController::restWhenIdle()
{
    const bool standing = state == Paused || state == Ended;
    const bool waiting = awaitingFirstPicture || soundRestartPending || workerBusy.load() ||
                         switchInProgress.load() || switchDone.load() ||
                         errorPosted.load(std::memory_order_relaxed);
    if (standing && !waiting && timer.isActive() && timer.interval() != restingTickIntervalMs)
        timer.setInterval(restingTickIntervalMs);
}

void PlaybackController::tickSteps()
{
    if (switchDone.load())
        finishAudioSwitch();
    if (state == Closed || state == Ended)
        return;
    reportWorkerError();

    const State s = state;
    const double t = clockPosition();
    if (s == Playing && repeatEnd > repeatStart && repeatStart >= 0.0 && t >= repeatEnd &&
        t < repeatEnd + repeatWindowSeconds) {
        seek(repeatStart);
        return;
    }
    if (selectedSubtitleTrack >= 0)
        sink->setSubtitleTime(subtitleClock(t));
    if (checkVideoError())
        return;
    if (soundRestartPending && s == Playing) {
        stallWatchSkipped = true;
        restartSoundAfterSeek();
        return;
    }
    if (hasVideo)
        pacePictures(s, t);
    if (s != Playing)
        return;
    checkStutter();
    checkStall(t);
    if (checkSoundEnd(t) || checkWallClockEnd())
        return;
    if (++tickCount >= ticksPerPosition) {
        tickCount = 0;
        emit positionChanged(position());
    }
}

void PlaybackController::reportWorkerError()
{
    // A plain read first: the exchange, a locked write, is paid only when an error waits.
    if (!errorPosted.load(std::memory_order_relaxed) || !errorPosted.exchange(false))
        return;
    std::string text;
    {
        std::lock_guard lock(workerMutex);
        text = workerError;
    }
    emit errorOccurred(QString::fromStdString(text));
}

// True when the tick ends here: the video failed and nothing is left to play.
bool PlaybackController::checkVideoError()
{
    if (!hasVideo || videoErrorReported)
        return false;
    const std::string text = decoder->errorText();
    if (text.empty())
        return false;
    videoErrorReported = true;
    emit errorOccurred(QString::fromStdString(text));
    hasVideo = false;
    sink->clearPicture();
    if (!hasAudio) {
        markEnded();
        return true;
    }
    return false;
}

void PlaybackController::restartSoundAfterSeek()
{
    const auto elapsed = std::chrono::steady_clock::now() - soundRestartSince;
    const bool late = elapsed > restartLate;
    if (!firstPictureShown) {
        if (const std::shared_ptr<VideoFrame> frame = decoder->frontFrame()) {
            presentSeekPicture(frame, clockPosition());
            decoder->popFrame();
            firstPictureShown = true;
        }
    }
    const bool busy = workerBusy.load();
    bool ready = !hasAudio || wallClock || elapsed > soundResumeAnyway;
    // The engine's format is only read while no worker reopens it.
    if (!ready && !busy) {
        const double bytesPerSecond = engine->format().bytesPerSecond;
        ready = bytesPerSecond > 0.0 &&
                static_cast<double>(engine->queuedBytes()) / bytesPerSecond >= soundQueuedToResume;
    }
    const bool waitingForPicture = !firstPictureShown && hasVideo && !decoder->atEnd();
    if (!late && (waitingForPicture || busy || !ready))
        return;
    soundRestartPending = false;
    firstPictureShown = false;
    if (wallClock) {
        wallClockStart = std::chrono::steady_clock::now();
        wallClockRunning = true;
    } else if (hasAudio) {
        waitForWorker();
        std::string error;
        if (!engine->startPlayback(error))
            emit errorOccurred(QString::fromStdString(error));
    }
}

void PlaybackController::presentPicture(const std::shared_ptr<VideoFrame>& frame)
{
    sink->presentFrame(*frame);
    lastPictureTime = frame->time;
    lastFrame = frame;
    ++picturesShown;
    reportFirstPicture();
}

// The first picture after a seek (or an open), shown whatever its time; the subtitles follow it
// at once, so that the picture never stands on screen without the cue it begins.
void PlaybackController::presentSeekPicture(const std::shared_ptr<VideoFrame>& frame, double t)
{
    presentPicture(frame);
    seekPictureTime = frame->time;
    if (selectedSubtitleTrack >= 0)
        sink->setSubtitleTime(subtitleClock(t));
}

void PlaybackController::pacePictures(State s, double t)
{
    if (s != Playing && !awaitingFirstPicture)
        return;
    std::shared_ptr<VideoFrame> frame = decoder->frontFrame();
    if (!frame)
        return;
    const bool seekPicture = awaitingFirstPicture && s != Playing;
    if (!seekPicture) {
        const double target = t + soundOffset;
        const double d = *frameDuration;
        while (frame && frame->time < target - d) {
            ++picturesDropped;
            decoder->popFrame();
            frame = decoder->frontFrame();
        }
        if (!frame || frame->time > target + 0.5 * d)
            return;
    }
    if (seekPicture)
        presentSeekPicture(frame, t);
    else
        presentPicture(frame);
    if (s == Playing)
        largestOffset = std::max(largestOffset, std::abs(frame->time - t - soundOffset));
    decoder->popFrame();
    awaitingFirstPicture = false;
}

// A Stopped engine has either played its stream out or lost its output; only the first ends a
// file, and a lost output leaves the pictures (or the remaining time) to the steady clock.
bool PlaybackController::checkSoundEnd(double t)
{
    if (!hasAudio || wallClock || workerBusy.load() || engine->state() != Corvelane::EngineState::Stopped)
        return false;
    const bool failed = engine->outputFailed();
    if (!failed && (!hasVideo || decoder->atEnd())) {
        markEnded();
        return true;
    }
    if (failed) {
        const std::string text = engine->outputError();
        emit errorOccurred(QString::fromStdString(text.empty() ? "The sound output stopped." : text));
    }
    wallClock = true;
    startWallClock(t);
    return false;
}

bool PlaybackController::checkWallClockEnd()
{
    if (!wallClock)
        return false;
    const bool ended = hasVideo ? decoder->atEnd() : wallClockPosition() >= duration;
    if (ended)
        markEnded();
    return ended;
}

}  // namespace CorvelaneVideo
