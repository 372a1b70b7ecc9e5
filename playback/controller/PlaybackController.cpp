// Construction, the clock and the transport: open, close, play, pause, stop.
#include "playback/controller/PlaybackController.h"

#include "media/probe/Probe.h"
#include "playback/controller/OpenAhead.h"
#include "playback/controller/SeekLogScope.h"
#include "playback/settings/ApplySoundSettings.h"
#include "platform/text/Paths.h"
#include "platform/trace/StartupTrace.h"

#include <QtGlobal>

#include <algorithm>
#include <cmath>

namespace CorvelaneVideo {

namespace {

// Seconds per picture, held between 1/120 and 0.2: 25 pictures a second give 0.04, 240 give 1/120,
// and a rate of 0 counts as 1 and gives 0.2. A NaN rate passes through both max and clamp; the
// final test turns it into 0.04.
double frameDurationFor(double frameRate)
{
    const double d = std::clamp(1.0 / std::max(frameRate, 1.0), 1.0 / 120.0, 0.2);
    return d > 0.0 ? d : 0.04;
}

}  // namespace

PlaybackController::PlaybackController(std::unique_ptr<Corvelane::IAudioBackend> output, IVideoSink* sink,
                                       QObject* parent)
    : QObject(parent),
      engine(std::make_unique<Corvelane::AudioEngine>(std::move(output))),
      sink(sink),
      decoder(std::make_unique<VideoDecoder>()),
      timer(this)
{
    qRegisterMetaType<PlaybackController::State>();
    // An unset or non-numeric variable reads as 0 and leaves hardware decoding on.
    if (qEnvironmentVariableIntValue("CORVELANE_SOFTWARE_DECODING") != 0)
        hardwareDecoding = false;
    timer.setTimerType(Qt::PreciseTimer);
    tickSoon();
    connect(&timer, &QTimer::timeout, this, &PlaybackController::tick);
}

PlaybackController::~PlaybackController()
{
    {
        // Set under the mutex, so that a worker between testing its condition and going to sleep
        // cannot miss the wake. The worker uses the engine, hence the join before engine->stop().
        std::lock_guard lock(workerMutex);
        quit = true;
    }
    workerWake.notify_all();
    if (workerThread.joinable())
        workerThread.join();
    timer.stop();
    // The sink may already be gone: only the loaders are stopped here.
    subtitleCancel->store(true);
    joinSubtitleLoaders();
    decoder->stop();
    engine->stop();
}

std::filesystem::path PlaybackController::filePath() const
{
    return platform::pathFromWide(path);
}

// --- The clock ---

double PlaybackController::wallClockPosition() const
{
    // While stopped, the base alone is the position; pause() and markEnded() store the standing
    // time there.
    if (!wallClockRunning)
        return wallClockBase;
    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallClockStart).count();
    return wallClockBase + elapsed * speed;
}

double PlaybackController::clockPosition()
{
    if (wallClock)
        return wallClockPosition();
    if (sampleRate <= 0.0)
        return 0.0;
    // The worker may be moving the engine's position, so the clock rests on its anchor until the
    // worker is done.
    if (workerBusy.load())
        return clockBase;
    // Both counts become doubles before the subtraction: a position short of the anchor gives a
    // small negative number instead of wrapping round.
    const double played = static_cast<double>(engine->positionFrames()) - static_cast<double>(clockBaseFrame);
    return clockBase + played / sampleRate * speed;
}

// Frames count from the start of the sound stream: with a start of 0.5 s and 48000 Hz, 2.5 s is
// frame 96000. Earlier times give frame 0, as a negative value must not reach the unsigned cast.
std::uint64_t PlaybackController::soundFrameOf(double mediaTime) const
{
    return static_cast<std::uint64_t>(std::max(mediaTime - audioStreamStart, 0.0) * sampleRate);
}

// The sound holds nothing before its stream starts, so the clock never stands before that start:
// a time before it would run ahead of the sound by the gap.
void PlaybackController::anchorClock(double mediaTime)
{
    clockBase = std::max(mediaTime, audioStreamStart);
    clockBaseFrame = soundFrameOf(clockBase);
}

// The subtitle time at clock T: the shown picture's time while it stands just ahead of T after a
// seek, so that a cue beginning with that picture is on screen with it.
double PlaybackController::subtitleClock(double t) const
{
    // With 0.04 s pictures and T at 10.00, a seek picture at 10.03 sets the time, one at 10.05
    // does not. Without video frameDuration is empty and T is used as it is.
    const bool pictureAhead = frameDuration && seekPictureTime > t && seekPictureTime - t <= *frameDuration;
    return (pictureAhead ? seekPictureTime : t) - subtitleDelay;
}

void PlaybackController::startWallClock(double mediaTime)
{
    wallClockBase = mediaTime;
    wallClockStart = std::chrono::steady_clock::now();
    wallClockRunning = true;
}

// A duration of 0 means unknown and sets no upper limit.
double PlaybackController::position()
{
    if (state == Closed)
        return 0.0;
    if (state == Ended)
        return finalPosition;
    const double t = clockPosition();
    return duration > 0.0 ? std::min(t, duration) : t;
}

void PlaybackController::setState(State next)
{
    if (state == next)
        return;
    // Stored before the signal, so a slot that reads the state finds the new one.
    state = next;
    emit stateChanged(next);
}

void PlaybackController::markEnded()
{
    // Worked out before the state changes: once Ended, position() returns finalPosition itself.
    finalPosition = duration > 0.0 ? duration : position();
    if (wallClock) {
        wallClockBase = finalPosition;
        wallClockRunning = false;
    }
    setState(Ended);
    emit positionChanged(finalPosition);
    emit finished();
}

std::string PlaybackController::decoderDescription()
{
    return hasVideo ? decoder->description() : std::string();
}

// --- Transport ---

void PlaybackController::resetSeekFlags()
{
    soundRestartPending = false;
    firstPictureShown = false;
    seekWaitsForPicture = false;
    awaitingFirstPicture = false;
    // Minus infinity is never ahead of the clock, so subtitleClock() ignores it.
    seekPictureTime = -std::numeric_limits<double>::infinity();
}

// Shared by open() and close(), which stop or close the engine only after this has waited for the
// audio worker.
void PlaybackController::tearDown()
{
    timer.stop();
    waitForWorker();
    cancelSubtitleLoads();
    decoder->stop();
}

void PlaybackController::replaceDecoder()
{
    decoder = std::make_unique<VideoDecoder>();
}

// Replaces the current playback and ends in Paused at the start of the file. A failed probe
// returns before anything is torn down, so the old file stays open; a file with neither playable
// video nor sound fails later, when the old playback is gone and the state is Closed.
bool PlaybackController::open(const std::wstring& newPath, std::string& error)
{
    const std::filesystem::path file = platform::pathFromWide(newPath);
    // Writes its log line on destruction, so each return below is logged with the time the call
    // took.
    const SeekLogScope logged(*this, "open file", platform::pathToUtf8(file));
    std::optional<OpenedAhead> ahead = OpenAhead::take(file, hardwareDecoding ? 1 : 0);
    MediaInfo info = ahead ? std::move(ahead->info) : probeMedia(file, false);
    if (!ahead)
        platform::trace::markStartStep(platform::trace::StartStep::Probe);
    if (!info.error.empty()) {
        error = info.error;
        return false;
    }

    tearDown();
    engine->stop();
    clearFileDiagnostics();

    setState(Closed);
    resetSeekFlags();
    audioStreamStart = 0.0;
    hasVideo = hasAudio = videoErrorReported = false;
    audioStream = -1;
    wallClock = wallClockRunning = false;
    largestOffset = lastPictureTime = 0.0;
    frameDuration.reset();
    mediaInfo = std::move(info);
    path = newPath;
    picturesShown = picturesDropped = 0;
    repeatStart = repeatEnd = -1.0;
    lastFrame.reset();
    tickCount = 0;

    std::string soundError;
    const auto firstAudio = std::find_if(mediaInfo.streams.begin(), mediaInfo.streams.end(),
                                         [](const StreamInfo& s) { return s.kind == StreamKind::Audio; });
    if (firstAudio != mediaInfo.streams.end()) {
        setStreamOnBothDecoders(firstAudio->index);
        applySoundSettings(*engine, soundSettings);
        if (engine->open(file, soundError)) {
            hasAudio = true;
            audioStream = firstAudio->index;
            audioStreamStart = firstAudio->startOffset;
            sampleRate = engine->format().sampleRate;
            engine->decoders[static_cast<std::size_t>(engine->current)].setSpeed(speed);
            // Puts the clock at the stream's own start, which is frame 0 of the sound.
            anchorClock(audioStreamStart);
        }
    }

    std::string videoError;
    // The decoder is not null here: only a failed probe leaves it so, and that has returned above.
    if (ahead) {
        decoder = std::move(ahead->decoder);
        hasVideo = ahead->opened;
        videoError = std::move(ahead->videoError);
    } else {
        replaceDecoder();
        decoder->setHardwareMode(hardwareDecoding ? 1 : 0);
        hasVideo = decoder->open(file, videoError);
        platform::trace::markStartStep(platform::trace::StartStep::DecoderOpen);
    }
    if (hasVideo)
        frameDuration = frameDurationFor(decoder->frameRate());

    if (!hasVideo && !hasAudio) {
        // With a sound stream present, the sound's error goes before the video's.
        if (firstAudio == mediaInfo.streams.end() && !videoError.empty())
            error = "This file has no video and no sound that can be played.";
        else
            error = !soundError.empty() ? soundError : videoError;
        return false;
    }

    duration = mediaInfo.duration;
    // The probe's duration comes first, then the sound's length, then the decoder's: 14400000
    // frames at 48000 Hz make 300 s.
    if (duration <= 0.0 && hasAudio && sampleRate > 0.0)
        duration = static_cast<double>(engine->lengthFrames()) / sampleRate;
    if (duration <= 0.0 && hasVideo)
        duration = decoder->duration();

    // A file without usable sound runs on the steady clock, which stands at 0 until play() starts
    // it.
    wallClock = !hasAudio;
    wallClockBase = 0.0;
    wallClockRunning = false;
    error.clear();

    if (hasVideo) {
        decoder->start();
        awaitingFirstPicture = true;
    } else {
        sink->clearPicture();
    }
    // Announced only now, so that slots find the streams, duration and clock of the new file in
    // place.
    setState(Paused);
    discoverSubtitles(newPath);
    tickSoon();
    timer.start();
    return true;
}

void PlaybackController::close()
{
    if (state == Closed)
        return;
    tearDown();
    engine->close();
    replaceDecoder();
    sink->clearPicture();
    lastFrame.reset();
    hasVideo = hasAudio = wallClock = wallClockRunning = false;
    audioStream = -1;
    path.clear();
    mediaInfo = MediaInfo();
    resetSeekFlags();
    clearFileDiagnostics();
    setState(Closed);
}

void PlaybackController::play()
{
    if (state != Paused && state != Ended)
        return;
    if (state == Ended)
        seek(0.0);
    // Read while the old clock still rules: if the sound fails to start below, wallClock is set
    // and position() would read wallClockBase, which does not follow the sound.
    const double p = position();
    waitForWorker();
    if (hasAudio && !wallClock) {
        std::string error;
        // A sound that will not start is reported, and playback goes on from the same place under
        // the steady clock.
        if (!startSound(error)) {
            emit errorOccurred(QString::fromStdString(error));
            wallClock = true;
            hasAudio = false;
        }
    }
    if (wallClock)
        startWallClock(p);
    // Keeps checkStall() from counting the time spent paused as a standstill.
    stallWatchSkipped = true;
    setState(Playing);
    tickSoon();
}

void PlaybackController::pause()
{
    if (state != Playing)
        return;
    if (wallClock) {
        // The running position has to be stored before the flag falls, since wallClockPosition()
        // then returns only the base.
        wallClockBase = wallClockPosition();
        wallClockRunning = false;
    }
    if (hasAudio) {
        waitForWorker();
        engine->pause();
    }
    // A sound restart still pending after a seek is dropped; with video, the first picture is
    // still awaited while paused.
    if (soundRestartPending) {
        awaitingFirstPicture = hasVideo;
        soundRestartPending = false;
    }
    setState(Paused);
}

// Goes back to the start with the file still open. pause() does nothing in Ended, so the last line
// sets Paused for that case as well.
void PlaybackController::stop()
{
    if (state == Closed)
        return;
    pause();
    seek(0.0);
    setState(Paused);
}

}  // namespace CorvelaneVideo
