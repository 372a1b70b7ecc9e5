// Seeking with key-frame snapping, the frame step, the speed and the hardware-decoding switch.
#include "playback/controller/PlaybackController.h"

#include "media/input/NetworkPath.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace CorvelaneVideo {

namespace {

// How far back snappedTarget may move a seek to reach a key frame. With a target of 100 a key
// frame at 85 is taken, while one at 70 is 30 seconds away and the target stays 100.
constexpr double snapReachSeconds = 20.0;
constexpr double speedMin = 0.25;
constexpr double speedMax = 4.0;

}  // namespace

void PlaybackController::seek(double seconds)
{
    seekTo(seconds, true);
}

// Fast snaps for every file and Exact for none; in any other mode only a file on a network path
// snaps. The result is either the target itself or the key frame before it.
double PlaybackController::snappedTarget(double target)
{
    const auto mode = static_cast<SeekMode>(seekMode);
    const bool snaps = mode == SeekMode::Fast || (mode != SeekMode::Exact && isNetworkPath(filePath()));
    if (!snaps)
        return target;
    const double k = decoder->keyFrameBefore(target);
    const double c = position();
    const bool forward = target > c;
    // A forward seek must not end up at or behind the present position. Going from 50 to 55 with
    // the key frame at 48 keeps 55, while a key frame at 52 gives 52. A backward seek to 45 with a
    // key frame at 40 gives 40.
    if (target - k <= snapReachSeconds && !(forward && k <= c))
        return k;
    return target;
}

void PlaybackController::seekTo(double seconds, bool snap)
{
    if (state == Closed || !std::isfinite(seconds))
        return;
    tickSoon();
    // An unfinished audio switch is completed first, since finishAudioSwitch may change hasAudio
    // and the sample rate and anchors the clock to the switch position, which would undo this
    // seek. A pending sound seek needs no wait: the new request replaces it.
    if (switchInProgress.load())
        waitForWorker();
    const TimePoint began = diagnosticsNow();
    seekPictureTime = -std::numeric_limits<double>::infinity();
    seekStarted = began;
    seekTarget = seconds;
    seekWaitsForPicture = hasVideo;
    const bool wasPlaying = state == Playing;
    double target = std::max(seconds, 0.0);

    // A duration of 0 or less never counts as reached, so such a file takes the normal path below.
    // At or past the end no sound is sought: the file goes to Ended and reports exactly the
    // duration.
    if (duration > 0.0 && target >= duration) {
        if (hasAudio)
            engine->pause();
        if (hasVideo)
            decoder->seek(duration);
        finalPosition = duration;
        if (wallClock) {
            wallClockBase = duration;
            wallClockRunning = false;
        }
        soundRestartPending = false;
        setState(Ended);
        emit positionChanged(duration);
    } else {
        // Must run before the clocks are moved below, because snappedTarget compares the target
        // with the present position.
        if (hasVideo && snap)
            target = snappedTarget(target);
        seekTarget = target;
        reloadSubtitlesAround(target);
        if (hasVideo)
            decoder->seek(target);
        if (hasAudio) {
            const std::uint64_t frame = soundFrameOf(target);
            const std::uint64_t length = engine->lengthFrames();
            // Past the end of the sound the pictures run on the steady clock; seeking the sound
            // there would leave an engine that starts again from the beginning.
            const bool pastSound = hasVideo && length > 0 && frame >= length;
            if (pastSound) {
                if (wasPlaying && !workerBusy.load())
                    engine->pause();
                wallClock = true;
            } else {
                if (hasVideo) {
                    // While the worker is busy the engine is in its hands, and it pauses the
                    // engine itself after the seek.
                    if (wasPlaying && !workerBusy.load())
                        engine->pause();
                    // The request is a single slot: seeks that arrive while the worker is busy
                    // overwrite each other and only the last one is carried out.
                    std::lock_guard lock(workerMutex);
                    seekFrame = frame;
                    resumeAfterSeek = wasPlaying;
                    soundSeekRequested = true;
                    postToWorker();
                } else {
                    // Without pictures the sound seek runs in this call, so the worker has to be
                    // idle before the engine is touched.
                    waitForWorker();
                    std::string error;
                    bool ok = engine->seek(frame, error);
                    if (ok && wasPlaying && engine->state() == Corvelane::EngineState::Stopped)
                        ok = engine->startPlayback(error);
                    if (!ok)
                        emit errorOccurred(QString::fromStdString(error));
                }
                anchorClock(target);
                wallClock = false;
            }
        } else {
            wallClock = true;
        }
        if (wallClock) {
            wallClockBase = target;
            wallClockStart = std::chrono::steady_clock::now();
            wallClockRunning = wasPlaying;
        }
        awaitingFirstPicture = hasVideo && !wasPlaying;
        soundRestartPending = false;
        // With pictures, play does not go on at once: the sound restart is left pending and the
        // steady clock is held at the target until the new picture is there.
        if (wasPlaying && hasVideo) {
            soundRestartPending = true;
            soundRestartSince = std::chrono::steady_clock::now();
            firstPictureShown = false;
            if (wallClock) {
                wallClockRunning = false;
                wallClockBase = target;
            }
        }
        // Seeking back from the end leaves the file paused; it does not start playing again.
        if (state == Ended)
            setState(Paused);
        emit positionChanged(target);
    }
    seekCallMs = std::chrono::duration_cast<std::chrono::milliseconds>(diagnosticsNow() - began).count();
}

// Forward takes the next picture from the decoder's queue; backward is a seek, since the queue
// holds only what comes next.
void PlaybackController::stepFrame(std::int32_t direction)
{
    if (state == Closed || !hasVideo)
        return;
    // The subtitles follow the clock at the next tick.
    tickSoon();
    if (state == Playing)
        pause();
    else if (state == Ended)
        setState(Paused);
    if (direction < 0) {
        // Exact in every seek mode: a snapped seek would land on a key frame, not one picture back.
        seekTo(std::max(lastPictureTime - 1.25 / std::max(decoder->frameRate(), 1.0), 0.0), false);
        awaitingFirstPicture = true;
        return;
    }
    // With an empty queue the step does nothing and the position stays.
    const std::shared_ptr<VideoFrame> frame = decoder->frontFrame();
    if (!frame)
        return;
    sink->presentFrame(*frame);
    lastPictureTime = frame->time;
    lastFrame = frame;
    decoder->popFrame();
    const double t = frame->time;
    if (hasAudio && !wallClock) {
        // The engine is used directly here, so the worker must be idle. A failed sound seek does
        // not undo the step: the clock follows the picture.
        waitForWorker();
        std::string ignored;
        engine->seek(soundFrameOf(t), ignored);
        anchorClock(t);
    } else {
        wallClockBase = t;
        wallClockRunning = false;
    }
    emit positionChanged(t);
}

// The value is clamped, so 8.0 becomes 4.0, and a change below 1e-9 counts as none. With no file
// open it is only stored.
void PlaybackController::setSpeed(double requested)
{
    if (!std::isfinite(requested))
        return;
    const double value = std::clamp(requested, speedMin, speedMax);
    if (std::abs(value - speed) < 1e-9)
        return;
    if (state == Closed) {
        speed = value;
        emit speedChanged(speed);
        return;
    }
    const double p = position();
    // The time run so far goes into the base and the count starts again, so it is settled before
    // the speed changes.
    if (wallClock) {
        wallClockBase = wallClockPosition();
        wallClockStart = std::chrono::steady_clock::now();
    }
    // The worker reads speed and sets it on a decoder while it reopens a stream, so neither may
    // change under it.
    waitForWorker();
    speed = value;
    if (hasAudio)
        engine->decoders[static_cast<std::size_t>(engine->current)].setSpeed(speed);
    seek(p);
    emit speedChanged(speed);
}

// The switch takes effect by opening the file again. What the user had chosen is saved first and
// put back afterwards.
void PlaybackController::setHardwareDecoding(bool on)
{
    if (on == hardwareDecoding)
        return;
    hardwareDecoding = on;
    if (state == Closed || !hasVideo)
        return;
    const double p = position();
    const State was = state;
    const std::wstring file = path;
    const std::int32_t stream = audioStream;
    const std::int32_t track = selectedSubtitleTrack;
    const double delay = subtitleDelay;
    const double a = repeatStart;
    const double b = repeatEnd;
    std::string error;
    if (!open(file, error)) {
        emit errorOccurred(QString::fromStdString(error));
        return;
    }
    // This only queues the switch; the seek further down waits for it to finish before it moves
    // the clock.
    if (stream >= 0 && stream != audioStream)
        selectAudioStream(stream);
    if (track != selectedSubtitleTrack)
        selectSubtitleTrack(track);
    subtitleDelay = delay;
    if (selectedSubtitleTrack >= 0)
        sink->setSubtitleTime(subtitleClock(clockPosition()));
    repeatStart = a;
    repeatEnd = b;
    seek(p);
    if (was == Playing)
        play();
}

}  // namespace CorvelaneVideo
