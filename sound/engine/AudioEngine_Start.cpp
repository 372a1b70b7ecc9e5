// Starting the output: the full start with its decode thread, and the reopen at the position a
// DSD rate change needs.
#include <chrono>

#include "sound/cue/AudioSource.h"
#include "sound/engine/AudioEngine.h"
#include "sound/log/EngineLog.h"
#include "sound/registry/BackendRegistry.h"

namespace Corvelane {
namespace {

constexpr const char* nothingOpen = "Open an audio file before starting playback.";

// The engine log's clock: 100-ns ticks of the system clock.
std::int64_t logTicks()
{
    using Ticks = std::chrono::duration<std::int64_t, std::ratio<1, 10'000'000>>;
    return std::chrono::duration_cast<Ticks>(std::chrono::system_clock::now().time_since_epoch()).count();
}

}  // namespace

bool AudioEngine::startPlayback(std::string& error)
{
    error.clear();
    switch (state()) {
    case EngineState::Starting:
    case EngineState::Playing:
        return true;
    case EngineState::Paused:
        output_->resume();
        return true;
    case EngineState::Stopped:
        break;
    }
    if (path_.empty()) {
        error = nothingOpen;
        return false;
    }
    return fullStart(error);
}

bool AudioEngine::fullStart(std::string& error)
{
    runActive_.store(false);
    output_->stop();
    joinDecodeThread();
    AudioFileDecoder& d = decoder();
    if (dsdPolicyChanged_) {
        dsdPolicyChanged_ = false;
        if (d.isDsd() && !reopenAtPosition(error))
            return false;
    }
    if (!repositioned_) {
        // After a play-out or a lost device the file starts again, and so does the clock.
        startFrame_.store(0);
        if (!d.rewind(error))
            return false;
    }
    repositioned_ = false;
    ring_.reset(PcmRing::startCapacity(d.format()));
    limiter.reset();
    compressor.reset();
    crossfeed.requestReset();
    endOfStream_.store(false);

    outputFormat_ = d.format();
    // The output chooses its format from what the source is, filed under the engine's key.
    BackendRegistry& registry = BackendRegistry::instance();
    SourceFormat request;
    if (registry.request(&d.format(), request))
        registry.setRequest(&outputFormat_, request);
    updateOutputGain();

    storeState(engineState_, EngineState::Starting);
    startDecodeThread();
    output_->setMode(outputMode_.load());
    runStartTime_.store(logTicks());
    if (!output_->start(outputFormat_, &ring_, &endOfStream_, &engineState_, error)) {
        joinDecodeThread();
        storeState(engineState_, EngineState::Stopped);
        EngineLog::instance().error("play", "Playback did not start: " + error);
        // The decode thread read ahead: put the decoder back where this start began, so that a
        // retry plays from there.
        std::string seekError;
        repositioned_ = d.seek(startFrame_.load(), seekError);
        return startFailed(error);
    }
    runActive_.store(true);
    return started(error);
}

void AudioEngine::startDecodeThread()
{
    joinDecodeThread();
    decodeThread_ = std::jthread([this](std::stop_token stop) { decodeLoop(stop); });
}

void AudioEngine::joinDecodeThread()
{
    if (decodeThread_.joinable()) {
        decodeThread_.request_stop();
        decodeThread_.join();
    }
}

bool AudioEngine::reopenAtPosition(std::string& error)
{
    AudioFileDecoder& d = decoder();
    const std::uint32_t oldRate = d.format().sampleRate;
    const double seconds = oldRate != 0 ? static_cast<double>(startFrame_.load()) / oldRate : 0.0;
    const bool opened = openAudioSource(d, path_, error);
    passthroughActive_.store(d.isPassthrough());
    publishClock();
    if (!opened)
        return false;
    prepareStages();
    updateOutputGain();
    repositioned_ = false;
    startFrame_.store(0);
    if (seconds > 0.0) {
        const auto frame = static_cast<std::uint64_t>(seconds * d.format().sampleRate);
        std::string seekError;
        if (d.seek(frame, seekError)) {
            startFrame_.store(frame);
            repositioned_ = true;
        }
    }
    return true;
}

}  // namespace Corvelane
