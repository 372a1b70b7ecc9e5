// One synchronised playback of one media file for one window: a VideoDecoder and an AudioEngine
// under one clock (the sound output's position, or a steady clock without sound), paced by a 4 ms
// tick that rests (2 s) while a paused playback waits for nothing. Everything public runs on the GUI thread; the only other thread inside is the audio
// worker, which touches nothing but its request fields (under workerMutex) and the engine. The
// controller owns the engine and the decoder; the sink is borrowed and must outlive it.
//   PlaybackController.cpp              construction, the clock and the transport: open, close,
//                                       play, pause, stop
//   PlaybackController_Seeking.cpp      seeks with key-frame snapping, the frame step, the speed
//                                       and the hardware-decoding switch
//   PlaybackController_Tick.cpp         the tick: worker results, A-B repeat, pacing, the end
//   PlaybackController_Sound.cpp        the audio worker, the sound start, volume and settings
//   PlaybackController_Subtitles.cpp    subtitle tracks and files, their loads and the delay
//   PlaybackController_Diagnostics.cpp  the seek log (SeekLogScope too), stutter, stalls and
//                                       the problem reports
#pragma once

#include "media/decoder/VideoDecoder.h"
#include "media/picture/VideoFrame.h"
#include "media/probe/MediaInfo.h"
#include "media/subtitles/EmbeddedSubtitles.h"
#include "media/subtitles/SubtitleTrack.h"
#include "playback/settings/SoundSettings.h"
#include "playback/subtitles/SubtitleTrackInfo.h"
#include "render/widget/IVideoSink.h"
#include "sound/engine/AudioEngine.h"
#include "sound/output/IAudioBackend.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace CorvelaneVideo {

class PlaybackController : public QObject {
    Q_OBJECT

public:
    enum State : std::int32_t {
        Closed = 0,
        Playing = 1,
        Paused = 2,  // also right after open and after stop
        Ended = 3,
    };
    Q_ENUM(State)

    using TimePoint = std::chrono::steady_clock::time_point;

    PlaybackController(std::unique_ptr<Corvelane::IAudioBackend> output, IVideoSink* sink,
                       QObject* parent = nullptr);
    ~PlaybackController() override;

    bool open(const std::wstring& path, std::string& error);
    void close();
    void play();
    void pause();
    void stop();
    void seek(double seconds);
    double position();
    void stepFrame(std::int32_t direction);
    void setSpeed(double speed);
    void setHardwareDecoding(bool on);
    std::string decoderDescription();

    bool selectAudioStream(std::int32_t ffmpegStreamIndex);
    void setSoundSettings(const SoundSettings& settings);
    void setVolume(float linearGain);
    void setMuted(bool muted);

    std::vector<SubtitleTrackInfo> subtitleTracks() const;
    bool selectSubtitleTrack(std::int32_t id);  // negative: subtitles off
    void setSubtitleDelay(double seconds);       // shown at clock - delay
    bool addSubtitleFile(const std::wstring& path, std::string& error);

    // The picture on screen now, for a snapshot; empty before the first one of a file.
    std::shared_ptr<VideoFrame> lastShownPicture() const { return lastFrame; }

signals:
    void stateChanged(CorvelaneVideo::PlaybackController::State state);
    void positionChanged(double seconds);
    void errorOccurred(QString message);
    void subtitlesChanged();
    void audioStreamChanged(int ffmpegStreamIndex);
    void speedChanged(double speed);
    void finished();
    void soundSettingsRejected();
    void soundFellBackToShared();
    void problemObserved(QString reason);

private:
    // Applies what the loaders have left in the inbox; they post one call per result.
    void takeSubtitleResults();

    // Declared first so that they go last: the engine's destructor stops its threads and output.
    std::unique_ptr<Corvelane::AudioEngine> engine;

public:
    IVideoSink* sink = nullptr;

private:
    std::unique_ptr<VideoDecoder> decoder;
    std::optional<double> frameDuration;
    QTimer timer;

public:
    MediaInfo mediaInfo;
    std::wstring path;
    State state = Closed;
    bool hasVideo = false;
    bool hasAudio = false;
    bool videoErrorReported = false;
    std::int32_t audioStream = -1;
    double duration = 0.0;
    double sampleRate = 0.0;

    // Subtitle tracks. A track inside the file is read by a loader thread of its own around the
    // playing position; the loaders touch no field here but leave copies in their inbox, which
    // count only while their generations are current.
private:
    struct SubtitleTrack {
        SubtitleTrackInfo info;
        std::int32_t streamIndex = -1;  // a VobSub index's stream; -1: the id is the stream
        std::shared_ptr<SubtitleTrackData> data;
        bool loading = false;
        bool complete = false;
        double loadedFrom = 0.0;
        double loadedTo = 0.0;
        std::int32_t loadGeneration = 0;
        std::shared_ptr<std::atomic<bool>> cancel;
        // The cues of earlier loads of this track: a newer load's parts replace one another
        // but keep these.
        std::shared_ptr<const SubtitleTrackData> carried;
    };
    // One result of a load as the GUI thread takes it: a part to merge, or a failed load's end.
    struct SubtitleResult {
        std::int32_t trackId = -1;
        std::int32_t controllerGeneration = 0;
        std::int32_t trackGeneration = 0;
        std::shared_ptr<SubtitleTrackData> data;
        double from = 0.0;
        double to = 0.0;
        bool done = false;
        bool failed = false;
        bool cancelled = false;
        std::string error;
    };
    // All that the loaders share with the GUI thread: the results they leave, under its own mutex.
    struct SubtitleInbox {
        std::mutex mutex;
        std::vector<SubtitleResult> results;
    };
    // What a loader thread is given; it owns copies of everything.
    struct SubtitleLoad {
        QPointer<PlaybackController> controller;  // made on the GUI thread
        std::filesystem::path path;
        std::int32_t streamIndex = -1;
        std::int32_t trackId = -1;
        std::int32_t controllerGeneration = 0;
        std::int32_t trackGeneration = 0;
        std::shared_ptr<std::atomic<bool>> trackCancel;
        std::shared_ptr<std::atomic<bool>> globalCancel;
        std::shared_ptr<std::atomic<bool>> finished;  // set as the thread returns
        double position = 0.0;
        std::optional<ExtractBudget> budget;  // empty: the extractor's own pacing
        std::shared_ptr<SubtitleInbox> inbox;
    };
    struct SubtitleLoader {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> finished;
    };
    std::vector<SubtitleTrack> subtitleTrackList;

public:
    std::string preferredSubtitleLanguage;  // ISO 639-2; written by the window
    std::int32_t selectedSubtitleTrack = -1;
    double subtitleDelay = 0.0;

private:
    std::int32_t subtitleLoadGeneration = 0;
    std::shared_ptr<std::atomic<bool>> subtitleCancel = std::make_shared<std::atomic<bool>>(false);
    std::vector<SubtitleLoader> subtitleLoaders;
    std::shared_ptr<SubtitleInbox> subtitleInbox = std::make_shared<SubtitleInbox>();

public:
    bool hardwareDecoding = true;
    SoundSettings soundSettings;
    std::int64_t picturesShown = 0;
    std::int64_t picturesDropped = 0;
    std::wstring seekLogPath;  // empty: no log

    // The steady clock the diagnostics read (seek timing, the stutter and stall watch); tests
    // replace it to script time. Empty: std::chrono::steady_clock.
    std::function<TimePoint()> diagnosticsClock;

private:
    // Seek timing for the seek log.
    TimePoint seekStarted{};
    std::int64_t seekCallMs = 0;
    double seekTarget = 0.0;
    bool seekWaitsForPicture = false;

    // The audio worker (sound seeks and audio stream switches).
    struct AudioSwitch {
        std::int32_t stream = -1;
        std::int32_t previousStream = -1;
        double streamStart = 0.0;
        double previousStreamStart = 0.0;
        double switchPosition = 0.0;
        bool wasPlaying = false;
        bool hadAudio = false;
        TimePoint requested{};
        bool ok = false;
        bool restored = false;
        double newRate = 0.0;
        double restoredRate = 0.0;
        std::string reason;
    };
    std::thread workerThread;
    std::mutex workerMutex;
    std::condition_variable workerWake;
    bool soundSeekRequested = false;
    bool resumeAfterSeek = false;
    bool quit = false;
    std::uint64_t seekFrame = 0;
    std::atomic<bool> workerBusy{false};
    AudioSwitch audioSwitch;
    bool switchRequested = false;
    std::atomic<bool> switchDone{false};
    std::atomic<bool> switchInProgress{false};
    std::atomic<bool> errorPosted{false};
    std::string workerError;

public:
    enum class SeekMode : std::int32_t {
        Automatic = 0,  // Fast on network paths, else Exact
        Exact = 1,
        Fast = 2,  // to the key frame before the target when it is near
    };
    std::int32_t seekMode = 0;  // a SeekMode; any other value seeks as Automatic

private:
    // The stutter and stall watch and the once-per-file problem reports.
    double stallClock = -1.0;  // the clock the stall check saw last
    TimePoint lastStutterCheck{};
    std::int32_t lastFallbacks = 0;
    std::int32_t lastDecodeErrors = 0;
    TimePoint stallSince{};
    std::int32_t stallActions = 0;  // recovery actions since the clock last moved
    // The watch was not running (before play, or while a seek waits for its sound): the time
    // since is no standstill, so its next look starts it afresh.
    bool stallWatchSkipped = false;
    std::int32_t slowJumps = 0;
    bool stallReported = false;
    bool decoderTroubleReported = false;
    bool slowJumpReported = false;
    bool stutterReported = false;
    std::uint64_t underrunBaseline = 0;
    std::uint64_t underrunTotal = 0;
    std::int64_t lateBaseline = 0;
    std::int64_t lateTotal = 0;

    bool firstPictureShown = false;

public:
    double soundOffset = 0.0;  // seconds; positive: the sound comes later than the picture

private:
    std::shared_ptr<VideoFrame> lastFrame;

public:
    double repeatStart = -1.0;
    double repeatEnd = -1.0;
    double speed = 1.0;

private:
    double clockBase = 0.0;
    std::uint64_t clockBaseFrame = 0;
    double audioStreamStart = 0.0;
    bool wallClock = false;
    bool wallClockRunning = false;
    double wallClockBase = 0.0;
    TimePoint wallClockStart{};
    bool soundRestartPending = false;
    TimePoint soundRestartSince{};
    bool awaitingFirstPicture = false;
    // The first picture a seek showed stands up to a frame after the target the clock holds:
    // its subtitles are drawn with it until the clock reaches it. -infinity: none since the seek.
    double seekPictureTime = -std::numeric_limits<double>::infinity();

public:
    double largestOffset = 0.0;

private:
    double lastPictureTime = 0.0;
    double finalPosition = 0.0;
    std::int32_t tickCount = 0;

    // The clock.
    double clockPosition();
    double wallClockPosition() const;
    void anchorClock(double mediaTime);
    std::uint64_t soundFrameOf(double mediaTime) const;
    void startWallClock(double mediaTime);
    double subtitleClock(double t) const;
    void setState(State next);
    void markEnded();
    void tearDown();
    void resetSeekFlags();
    void replaceDecoder();
    std::filesystem::path filePath() const;

    // The tick and its steps.
    void tick();
    void tickSteps();
    // Back to the 4 ms pace, before anything that gives the tick work.
    void tickSoon();
    void restWhenIdle();
    void reportWorkerError();
    bool checkVideoError();
    void restartSoundAfterSeek();
    void pacePictures(State s, double t);
    void presentPicture(const std::shared_ptr<VideoFrame>& frame);
    void presentSeekPicture(const std::shared_ptr<VideoFrame>& frame, double t);
    bool checkSoundEnd(double t);
    bool checkWallClockEnd();

    // Sound control.
    void postToWorker();
    void workerLoop();
    void runAudioSwitch(AudioSwitch& request);
    bool reopenAudioStream(std::int32_t stream, double streamStart, double position, bool start,
                           double& rate, std::string& error);
    void waitForWorker();
    void finishAudioSwitch();
    bool startSound(std::string& error);
    void setStreamOnBothDecoders(std::int32_t stream);

    // Seeking.
    void seekTo(double seconds, bool snap);
    double snappedTarget(double target);

    // Diagnostics: the seek log, slow jumps, the stutter and stall checks.
    friend struct SeekLogScope;
    TimePoint diagnosticsNow() const;
    void appendSeekLog(const std::string& text);
    void reportProblemOnce(bool& flag, const QString& reason);
    void clearFileDiagnostics();
    void reportFirstPicture();
    void checkStutter();
    void countSoundDropouts(std::uint64_t underruns);
    void countLatePictures();
    void checkDecoderCounters();
    void checkStall(double t);
    void recoverFromStall(double t);
    void resumeSound();
    std::string driveWord() const;

    // Subtitle tracks.
    const SubtitleTrack* findSubtitleTrack(std::int32_t id) const;
    SubtitleTrack* findSubtitleTrack(std::int32_t id);
    std::int32_t nextSubtitleFileId() const;
    void discoverSubtitles(const std::wstring& openedPath);
    std::int32_t loadSubtitleFile(const std::filesystem::path& file, std::string& error);
    std::int32_t loadVobSubIndex(const std::filesystem::path& file, std::string& error);
    std::int32_t subtitleTrackByLanguage() const;
    std::int32_t pickFullSubtitleTrack(const std::vector<const SubtitleTrack*>& candidates) const;
    std::int32_t defaultSubtitleStream() const;
    void reloadSubtitlesAround(double target);
    void startEmbeddedLoad(std::int32_t id, double position);
    static void embeddedLoadThread(SubtitleLoad load);
    static void subtitleCancelWatchdog(const std::atomic<bool>& running, const std::atomic<bool>& trackCancel,
                                       const std::atomic<bool>& globalCancel, std::atomic<bool>& abort);
    static void embeddedLoadProgress(const SubtitleLoad& load, const SubtitleTrackData& data, double from,
                                     double to, bool done);
    static void deliverSubtitleResult(const SubtitleLoad& load, SubtitleResult result);
    void mergeEmbeddedSubtitles(const SubtitleResult& part);
    void embeddedLoadFailed(std::int32_t id, std::int32_t controllerGeneration, std::int32_t trackGeneration,
                            bool cancelled, const std::string& error);
    void cancelSubtitleLoads();
    void joinSubtitleLoaders();
    void joinFinishedSubtitleLoaders();
};

}  // namespace CorvelaneVideo

Q_DECLARE_METATYPE(CorvelaneVideo::PlaybackController::State)
