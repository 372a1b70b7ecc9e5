// The sound side: the audio worker (sound seeks and audio stream switches off the GUI thread),
// the start with the fallback to shared output, volume, mute and the sound settings.
#include "playback/controller/PlaybackController.h"

#include "playback/settings/ApplySoundSettings.h"
#include "platform/text/Paths.h"
#include "platform/threads/StartThread.h"
#include "sound/records/DeviceInUse.h"

#include <algorithm>

namespace CorvelaneVideo {

namespace {

using Corvelane::OutputMode;

std::int64_t millisecondsSince(PlaybackController::TimePoint since)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - since).count();
}

}  // namespace

// The engine holds several decoders and uses the one at its current index; all get the stream, so
// none is left on the old one.
void PlaybackController::setStreamOnBothDecoders(std::int32_t stream)
{
    for (Corvelane::AudioFileDecoder& d : engine->decoders)
        d.setStreamIndex(stream);
}

// Under workerMutex, with the request written: marks the worker busy and wakes it.
void PlaybackController::postToWorker()
{
    workerBusy.store(true);
    // Its result is taken up by the tick.
    tickSoon();
    // The thread is created at the first request and kept for later ones. It blocks on workerMutex
    // until the caller lets go, and then finds the request already set, so no wake-up is lost.
    if (!workerThread.joinable())
        workerThread = platform::startThread([this] { workerLoop(); });
    // The worker and waitForWorker wait on the same condition variable, so all have to be woken.
    workerWake.notify_all();
}

// The lock is held except during the slow engine calls, so the GUI thread can post a new request
// meanwhile. One pass handles one request, and a switch goes before a sound seek.
void PlaybackController::workerLoop()
{
    std::unique_lock lock(workerMutex);
    while (true) {
        workerWake.wait(lock, [this] { return quit || soundSeekRequested || switchRequested; });
        if (quit)
            return;
        // Cleared for a switch as well: the switch seeks to its own position, so an older sound
        // seek has nothing left to do.
        soundSeekRequested = false;
        if (switchRequested) {
            switchRequested = false;
            AudioSwitch request = audioSwitch;
            lock.unlock();
            runAudioSwitch(request);
            lock.lock();
            audioSwitch = request;
            // workerBusy stays set on purpose. The switch counts as finished only when
            // finishAudioSwitch has taken over the result, and that call clears the flag.
            switchDone.store(true);
            workerWake.notify_all();
            continue;
        }
        const std::uint64_t frame = seekFrame;
        const bool resume = resumeAfterSeek;
        lock.unlock();
        std::string error;
        bool ok = engine->seek(frame, error);
        // A stopped engine is started and then paused, so it stands ready at the new place.
        // Letting it run is left to the sound restart that seekTo marked as pending.
        if (ok && resume) {
            if (engine->state() == Corvelane::EngineState::Stopped)
                ok = engine->startPlayback(error);
            if (ok && engine->state() == Corvelane::EngineState::Playing)
                engine->pause();
        }
        lock.lock();
        if (!ok) {
            workerError = error;
            errorPosted.store(true);
        }
        // A request posted during the seek keeps the flag set. If frame 96000 arrives while 48000
        // is being sought, clearing it here would let waitForWorker return just before the engine
        // is used again.
        if (!soundSeekRequested && !switchRequested && !switchDone.load())
            workerBusy.store(false);
        workerWake.notify_all();
    }
}

// Worker thread: opens STREAM at POSITION, started when START; RATE receives the engine's rate.
bool PlaybackController::reopenAudioStream(std::int32_t stream, double streamStart, double position,
                                           bool start, double& rate, std::string& error)
{
    // The index has to be set before the engine opens the file, so that it opens the chosen
    // stream.
    setStreamOnBothDecoders(stream);
    if (!engine->open(filePath(), error))
        return false;
    rate = engine->format().sampleRate;
    engine->decoders[static_cast<std::size_t>(engine->current)].setSpeed(speed);
    // Frames count from the start of the stream, not of the file. Position 12.5 with a stream
    // start of 0.5 at 48000 gives 12.0 * 48000 = 576000; a position before the stream start gives
    // frame 0.
    const auto frame = static_cast<std::uint64_t>(std::max(position - streamStart, 0.0) * rate);
    if (!engine->seek(frame, error))
        return false;
    return !start || engine->startPlayback(error);
}

void PlaybackController::runAudioSwitch(AudioSwitch& request)
{
    std::string error;
    request.ok = reopenAudioStream(request.stream, request.streamStart, request.switchPosition,
                                   request.wasPlaying, request.newRate, error);
    request.reason = request.ok ? std::string() : error;
    // If the new stream fails, the previous one is opened again at the same position. Its own
    // error is dropped, since the reason reported is why the wanted stream failed. Without earlier
    // sound there is nothing to go back to.
    if (!request.ok && request.hadAudio) {
        std::string dropped;
        request.restored = reopenAudioStream(request.previousStream, request.previousStreamStart,
                                             request.switchPosition, request.wasPlaying,
                                             request.restoredRate, dropped);
    }
}

void PlaybackController::waitForWorker()
{
    while (workerBusy.load()) {
        std::unique_lock lock(workerMutex);
        // Waiting for idle alone would hang after a switch, because the worker leaves the busy
        // flag set until its result is taken. The waiting thread therefore finishes the switch
        // itself and then looks again, as another request may still be open.
        workerWake.wait(lock, [this] { return !workerBusy.load() || switchDone.load(); });
        if (!switchDone.load())
            return;
        lock.unlock();
        finishAudioSwitch();
    }
}

void PlaybackController::finishAudioSwitch()
{
    // The result is copied under the lock and used outside it, so the signals below do not run
    // with the mutex held.
    AudioSwitch done;
    {
        std::lock_guard lock(workerMutex);
        if (!switchDone.load())
            return;
        done = audioSwitch;
        switchDone.store(false);
        // Only a request posted in the meantime keeps the worker marked as busy.
        if (!soundSeekRequested && !switchRequested)
            workerBusy.store(false);
    }
    workerWake.notify_all();
    switchInProgress.store(false);

    std::string line = "audio track " + std::to_string(done.stream) + (done.ok ? " switched" : " failed") +
                       "\ttotal " + std::to_string(millisecondsSince(done.requested)) + " ms\t" +
                       platform::pathToUtf8(filePath());
    if (!done.ok) {
        line += "\t" + (done.reason.empty() ? std::string("(no reason given)") : done.reason);
        if (done.restored)
            line += "\tthe old sound is back";
        else if (done.hadAudio)
            line += "\tthe old sound could not be restored";
    }
    appendSeekLog(line);

    // Rate, stream start and clock change together and only now, so until this point they still
    // describe the old sound.
    if (done.ok) {
        sampleRate = done.newRate;
        audioStreamStart = done.streamStart;
        audioStream = done.stream;
        hasAudio = true;
        wallClock = false;
        anchorClock(clockBase);
        emit audioStreamChanged(done.stream);
        return;
    }
    // selectAudioStream had already entered the new stream, so a failure puts the old number back.
    audioStream = done.previousStream;
    if (done.restored) {
        sampleRate = done.restoredRate;
        audioStreamStart = done.previousStreamStart;
        // selectAudioStream stored the switch position in clockBase, and the restored sound was
        // opened at that position too.
        anchorClock(clockBase);
    } else if (done.hadAudio) {
        // Neither stream could be opened: the file goes on without sound on the steady clock,
        // which runs only if the file was playing.
        hasAudio = false;
        wallClock = true;
        startWallClock(clockBase);
        wallClockRunning = done.wasPlaying;
    }
    emit errorOccurred(QString::fromStdString(done.reason.empty() ? "The audio track could not be switched."
                                                                  : done.reason));
}

// True means that the stream is already in use or the request was accepted, not that the switch
// worked. The outcome comes later through audioStreamChanged or errorOccurred.
bool PlaybackController::selectAudioStream(std::int32_t ffmpegStreamIndex)
{
    if (state == Closed)
        return false;
    const auto found = std::find_if(mediaInfo.streams.begin(), mediaInfo.streams.end(), [&](const StreamInfo& s) {
        return s.index == ffmpegStreamIndex && s.kind == StreamKind::Audio;
    });
    if (found == mediaInfo.streams.end())
        return false;
    // Without sound the same stream is opened again; setSoundSettings relies on this to retry
    // after the sound was lost.
    if (ffmpegStreamIndex == audioStream && hasAudio)
        return true;
    const TimePoint began = std::chrono::steady_clock::now();
    // There is room for one switch only, and the stream to fall back to must be the one really in
    // use, so an earlier switch is finished first.
    if (switchInProgress.load())
        waitForWorker();

    AudioSwitch request;
    request.stream = ffmpegStreamIndex;
    request.previousStream = audioStream;
    request.streamStart = found->startOffset;
    request.previousStreamStart = audioStreamStart;
    request.switchPosition = position();
    request.wasPlaying = state == Playing;
    request.hadAudio = hasAudio;
    request.requested = began;

    clockBase = request.switchPosition;
    audioStream = ffmpegStreamIndex;
    switchInProgress.store(true);
    {
        std::lock_guard lock(workerMutex);
        audioSwitch = request;
        switchRequested = true;
        // The switch carries its own position, which makes a waiting sound seek out of date.
        soundSeekRequested = false;
        postToWorker();
    }
    appendSeekLog("audio track " + std::to_string(ffmpegStreamIndex) + "\tcall " +
                  std::to_string(millisecondsSince(began)) + " ms\t" + platform::pathToUtf8(filePath()));
    return true;
}

// Falls back to shared output only if the device is in use, the mode is exclusive and the receiver
// setting is off. Any other failure goes back to the caller with its error.
bool PlaybackController::startSound(std::string& error)
{
    if (engine->startPlayback(error))
        return true;
    const bool busy = error.find(Corvelane::deviceInUsePhrase) != std::string::npos;
    if (!busy || soundSettings.mode != OutputMode::Exclusive || soundSettings.receiver)
        return false;
    // Only this copy is changed: soundSettings keeps the exclusive mode the user chose.
    SoundSettings shared = soundSettings;
    shared.mode = OutputMode::Shared;
    applySoundSettings(*engine, shared);
    std::string second;
    if (engine->startPlayback(second)) {
        appendSeekLog("sound device busy in exclusive mode\tplaying through the Windows mixer");
        emit soundFellBackToShared();
        error.clear();
        return true;
    }
    // Both attempts failed, so the engine gets the chosen settings back. The caller still sees the
    // error of the first attempt.
    applySoundSettings(*engine, soundSettings);
    return false;
}

void PlaybackController::setSoundSettings(const SoundSettings& settings)
{
    const SoundSettings old = soundSettings;
    // Compared before soundSettings is overwritten. Only the device, the mode and the receiver
    // need a restart of the output; other settings take effect without one.
    const bool outputChanges = hasAudio && state != Closed &&
                               (settings.device != old.device || settings.mode != old.mode ||
                                settings.receiver != old.receiver);
    const double p = position();
    // The worker may be reopening the engine: its settings change only once it is idle.
    waitForWorker();
    soundSettings = settings;
    applySoundSettings(*engine, soundSettings);

    if (!hasAudio) {
        // A file whose sound was lost gets another try when the device or the mode changes.
        if (audioStream >= 0 && state != Closed && (settings.device != old.device || settings.mode != old.mode))
            selectAudioStream(audioStream);
        return;
    }
    if (!outputChanges)
        return;
    std::string error;
    // A position before the start of the audio stream is raised to that start: with a stream start
    // of 0.5 and a position of 0.2 the sound restarts at 0.5.
    if (engine->restartAt(soundFrameOf(std::max(p, audioStreamStart)), error)) {
        anchorClock(p);
        // The restart must not set a paused file playing.
        if (state == Paused)
            engine->pause();
        return;
    }
    // The new settings were refused: the old ones return and the output is restarted at the same
    // place. If that fails too, the file goes on without sound on the steady clock. The rejection
    // is reported in both cases.
    soundSettings = old;
    applySoundSettings(*engine, soundSettings);
    std::string again;
    if (engine->restartAt(soundFrameOf(std::max(p, audioStreamStart)), again)) {
        anchorClock(p);
        if (state == Paused)
            engine->pause();
    } else {
        hasAudio = false;
        wallClock = true;
        startWallClock(p);
        wallClockRunning = state != Paused;
    }
    emit errorOccurred(QString::fromStdString(error.empty() ? "The sound output could not be switched."
                                                            : "The device did not accept the settings: " + error));
    emit soundSettingsRejected();
}

// Goes to the engine at once, without waiting for the worker as setSoundSettings does.
void PlaybackController::setVolume(float linearGain)
{
    engine->setVolume(linearGain);
}

void PlaybackController::setMuted(bool muted)
{
    engine->setMuted(muted);
}

}  // namespace CorvelaneVideo
