// Pausing, seeking and restarting a stream that is open.
#include "sound/cue/AudioSource.h"
#include "sound/engine/AudioEngine.h"

namespace Corvelane {

void AudioEngine::pause()
{
    if (state() == EngineState::Playing)
        output_->pause();
}

bool AudioEngine::seek(std::uint64_t frame, std::string& error)
{
    const EngineState was = state();
    runActive_.store(false);
    output_->stop();
    return reposition(frame, was == EngineState::Playing, was == EngineState::Paused, error);
}

bool AudioEngine::restartAt(std::uint64_t frame, std::string& error)
{
    error.clear();
    if (path_.empty()) {
        error = "Open an audio file before starting playback.";
        return false;
    }
    runActive_.store(false);
    output_->stop();
    joinDecodeThread();
    storeState(engineState_, EngineState::Stopped);
    if (passthroughChanged_.load()) {
        AudioFileDecoder& d = decoder();
        const bool opened = openAudioSource(d, path_, error);
        passthroughActive_.store(d.isPassthrough());
        publishClock();
        if (!opened)
            return false;
        passthroughChanged_.store(false);
        // The format may have changed (bursts become PCM channels): the stages follow it.
        prepareStages();
        updateOutputGain();
    }
    output_->stop();
    if (!reposition(frame, false, false, error))
        return false;
    return startPlayback(error);
}

bool AudioEngine::reposition(std::uint64_t frame, bool resumePlaying, bool resumePaused, std::string& error)
{
    joinDecodeThread();
    ring_.clear();
    endOfStream_.store(false);
    if (!decoder().seek(frame, error)) {
        storeState(engineState_, EngineState::Stopped);
        return false;
    }
    // The decoder lowers a frame past the end to the end; so does the clock.
    const std::uint64_t length = clockLength_.load();
    startFrame_.store(length != 0 && frame > length ? length : frame);
    repositioned_ = true;
    storeState(engineState_, EngineState::Stopped);
    if (!resumePlaying && !resumePaused)
        return true;
    // A seek while paused opens the output paused, so the device sounds nothing of the new
    // position; an output that cannot is paused just after its start.
    output_->setStartPaused(resumePaused);
    const bool started = startPlayback(error);
    output_->setStartPaused(false);
    if (!started)
        return false;
    if (resumePaused)
        output_->pause();
    return true;
}

}  // namespace Corvelane
