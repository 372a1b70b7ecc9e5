// Plays the sound of one media file, or of one CUE track, through one sound output: a decode
// thread decodes, processes and fills the ring that the output's render thread empties.
// Thread contract: open, startPlayback, seek, restartAt, stop and close come from one controlling
// thread at a time; pause, the volume and mute setters, state, positionFrames, lengthFrames and
// the stream-end reads may come from the GUI thread meanwhile. The engine owns its output (moved
// in, destroyed last), its two decoders and its decode thread.
//   AudioEngine.cpp             construction, open, stop, close and the read-outs
//   AudioEngine_Start.cpp       the output start, the decode thread, the reopen at a position
//   AudioEngine_Fallbacks.cpp   after a start: the DSD and passthrough fallbacks, the status
//   AudioEngine_Transport.cpp   pause, seek and restart
//   AudioEngine_DecodeLoop.cpp  the decode thread's loop and the ring writes
//   AudioEngine_AutoTrim.cpp    the peak scan's results and the trim they give
//   AudioEngine_Settings.cpp    volume, mute, crossfeed, passthrough, device, mode, output gain
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "sound/decoder/AudioFileDecoder.h"
#include "sound/dsp/Compressor.h"
#include "sound/dsp/Crossfeed.h"
#include "sound/dsp/Equalizer.h"
#include "sound/dsp/Limiter.h"
#include "sound/output/IAudioBackend.h"
#include "sound/records/AudioFormat.h"
#include "sound/records/EngineState.h"
#include "sound/records/OutputMode.h"
#include "sound/records/PcmRing.h"
#include "sound/scan/ScanWorker.h"

namespace Corvelane {

class AudioEngine {
public:
    explicit AudioEngine(std::unique_ptr<IAudioBackend> output);
    ~AudioEngine();
    AudioEngine(const AudioEngine&) = delete;
    AudioEngine& operator=(const AudioEngine&) = delete;

    // A file or a CUE track reference ("album.cue|2"); the engine ends Stopped either way.
    bool open(const std::filesystem::path& path, std::string& error);
    // True at once when Starting or Playing; resumes when Paused; else a full start from the
    // frame a seek or restart left, or from the beginning. ERROR holds the output's message.
    bool startPlayback(std::string& error);
    void pause();
    bool seek(std::uint64_t frame, std::string& error);
    // Stops, reopens when the passthrough permission changed, and always ends in a full start.
    bool restartAt(std::uint64_t frame, std::string& error);
    void stop();
    void close();

    EngineState state() const;
    // The clock: the start frame plus the frames the output took since its start, never past the
    // start frame plus the time-stretched length of what remained.
    std::uint64_t positionFrames() const;
    std::uint64_t lengthFrames() const;
    // The current decoder's format; read it while no open or restart runs.
    const AudioFormat& format() const;
    // The bytes decoded but not yet taken by the output (any thread).
    std::uint64_t queuedBytes() const { return ring_.queuedBytes(); }
    // The output's count of periods it had to fill with silence since its stream started (any
    // thread).
    std::uint64_t underrunCount() const { return output_->underrunCount(); }

    // After the render thread ended a stream by itself (state Stopped): true when the output
    // failed rather than played the stream out, and the output's last error text since the
    // stream began (empty when it logged none).
    bool outputFailed() const;
    std::string outputError() const;

    // The sound settings (GUI thread or controlling thread).
    void setVolume(float volume);
    void setMuted(bool muted);
    void setCrossfeedEnabled(bool enabled);
    void setCrossfeedAmount(double amount);
    void setCrossfeedPreset(std::int32_t preset);
    void setPassthroughAllowed(bool allowed);
    void setDevice(const std::string& endpointId);
    void setOutputMode(OutputMode mode);

    float volume() const { return volume_.load(std::memory_order_relaxed); }
    bool muted() const { return muted_.load(std::memory_order_relaxed); }
    bool passthroughActive() const { return passthroughActive_.load(std::memory_order_relaxed); }
    OutputMode outputMode() const { return outputMode_.load(std::memory_order_relaxed); }

private:
    // Declared first so that it goes last: the render thread may still hold the ring until then.
    std::unique_ptr<IAudioBackend> output_;

public:
    // PlaybackController sets the stream index on both and the speed on the current one; only
    // the current one is ever opened.
    std::array<AudioFileDecoder, 2> decoders;
    std::int32_t current = 0;

    // The stages, reached directly by applySoundSettings; each carries its own synchronisation.
    Equalizer equalizer;
    Crossfeed crossfeed;
    Compressor compressor;
    Limiter limiter;

private:
    AudioFileDecoder& decoder() { return decoders[static_cast<std::size_t>(current)]; }
    const AudioFileDecoder& decoder() const { return decoders[static_cast<std::size_t>(current)]; }

    bool reposition(std::uint64_t frame, bool resumePlaying, bool resumePaused, std::string& error);
    bool fullStart(std::string& error);
    bool startFailed(std::string& error);
    bool started(std::string& error);
    void startDecodeThread();
    void joinDecodeThread();
    void decodeLoop(std::stop_token stop);
    void writeToRing(const std::uint8_t* bytes, std::uint64_t size, const std::stop_token& stop);
    bool reopenAtPosition(std::string& error);
    bool applyDsdFallback(std::string& error);
    // The output's status completed with the engine's request, processing and bit-perfect verdict.
    OutputStatus outputStatus() const;
    void logStatusLine();
    void prepareStages();
    void publishClock();
    void updateOutputGain();
    void resetDsdPolicy();
    void applyAutoTrim();
    // A scan result for KEY, on the scan thread or (from the cache) on the opening thread.
    void applyScanResult(const std::string& key, double peak);
    struct PeakTrim {
        bool changed = false;
        double gain = 1.0;
        double gainDb = 0.0;
        double peak = -1.0;
    };
    // With autoTrimMutex_ held: the gain for autoTrimPeak_, exchanged into autoTrimGain_.
    PeakTrim applyPeakTrim();
    void logPeakTrim(const PeakTrim& trim);
    void logOpened();

    AudioFormat outputFormat_;  // its address keys the engine's registry entries
    PcmRing ring_;
    std::atomic<bool> endOfStream_{false};
    EngineStateByte engineState_{static_cast<std::uint8_t>(EngineState::Stopped)};
    std::jthread decodeThread_;
    std::filesystem::path path_;

    // What the clock needs of the current decoder, copied after every open so that the GUI
    // thread never reads the decoder while the controlling thread reopens it.
    std::atomic<std::uint16_t> clockBlockAlign_{0};
    std::atomic<std::uint64_t> clockLength_{0};
    std::atomic<bool> clockUnstretched_{false};  // DSD and passthrough play at speed 1

    // Output gain, passthrough, DSD and device.
    std::atomic<float> volume_{1.0f};
    std::atomic<bool> muted_{false};
    std::atomic<bool> crossfeedShown_{false};
    std::atomic<OutputMode> outputMode_{OutputMode::Shared};
    std::atomic<bool> passthroughAllowed_{false};
    std::atomic<bool> passthroughChanged_{false};
    std::atomic<bool> passthroughActive_{false};
    std::string notice_;
    std::uint32_t dsdPolicy44_ = 1;
    std::uint32_t dsdPolicy48_ = 1;
    bool autoDirectGaveUp_ = false;
    bool dsdPolicyChanged_ = false;
    std::string deviceId_;
    std::mutex gainMutex_;  // one complete gain reaches the output at a time, the latest last

    // AutoTrim. The key, the peak and the gain in dB are written only under autoTrimMutex_,
    // and so are the exchanges of the gain, so that a late result never trims another track.
    std::atomic<double> autoTrimGain_{1.0};
    double autoTrimGainDb_ = 0.0;
    double autoTrimPeak_ = -1.0;
    std::mutex autoTrimMutex_;
    std::string autoTrimKey_;

    std::atomic<std::uint64_t> startFrame_{0};
    bool repositioned_ = false;

    // The stream the output is running on its own: set by a successful start, cleared whenever
    // the engine itself stops or repositions, so that a Stopped byte then tells a stream the
    // render thread ended (played out or failed).
    std::atomic<bool> runActive_{false};
    std::atomic<std::int64_t> runStartTime_{0};

    // Last, so that its thread stops before anything its completion functions touch goes.
    ScanWorker scanWorker_;
};

}  // namespace Corvelane
