// The sound settings the controller hands the engine, and the gain the output applies.
#include <algorithm>
#include <cmath>

#include "sound/engine/AudioEngine.h"

namespace Corvelane {

void AudioEngine::setVolume(float volume)
{
    // A volume that is not a number is no volume at all.
    volume_.store(std::isnan(volume) ? 0.0f : std::clamp(volume, 0.0f, 1.0f));
    updateOutputGain();
}

void AudioEngine::setMuted(bool muted)
{
    muted_.store(muted);
    updateOutputGain();
}

void AudioEngine::setCrossfeedEnabled(bool enabled)
{
    crossfeed.enabled.store(enabled);
    crossfeedShown_.store(enabled);
}

void AudioEngine::setCrossfeedAmount(double amount)
{
    crossfeed.setAmount(std::isnan(amount) ? 0.0 : std::clamp(amount, 0.0, 1.0));
}

void AudioEngine::setCrossfeedPreset(std::int32_t preset)
{
    crossfeed.preset.store(std::clamp(preset, 0, 3));
}

void AudioEngine::setPassthroughAllowed(bool allowed)
{
    if (allowed != passthroughAllowed_.load())
        passthroughChanged_.store(true);
    passthroughAllowed_.store(allowed);
    for (AudioFileDecoder& each : decoders)
        each.setPassthroughAllowed(allowed);
}

void AudioEngine::setDevice(const std::string& endpointId)
{
    autoDirectGaveUp_ = false;
    resetDsdPolicy();
    deviceId_ = endpointId;
    output_->setDevice(endpointId);
}

void AudioEngine::setOutputMode(OutputMode mode)
{
    autoDirectGaveUp_ = false;
    resetDsdPolicy();
    outputMode_.store(mode);
    output_->setMode(mode);
}

// Bytes passed through must reach the receiver untouched; PCM gets the user's volume (0 when
// muted) times the AutoTrim factor.
// Called from the GUI thread, the controlling thread and the scan thread: it reads only atomics,
// and reads and hands over under one lock, so that a gain made from older factors never lands
// after a newer one.
void AudioEngine::updateOutputGain()
{
    std::lock_guard lock(gainMutex_);
    if (passthroughActive_.load()) {
        output_->setVolume(1.0f);
        return;
    }
    const double volume = muted_.load() ? 0.0 : volume_.load();
    output_->setVolume(static_cast<float>(volume * autoTrimGain_.load()));
}

// The DSD rates belong to a device and mode: a new one starts again at the highest PCM rate.
void AudioEngine::resetDsdPolicy()
{
    if (dsdPolicy44_ == 1 && dsdPolicy48_ == 1)
        return;
    dsdPolicy44_ = 1;
    dsdPolicy48_ = 1;
    for (AudioFileDecoder& each : decoders)
        each.setDsdOutputPolicy(1, 1);
    dsdPolicyChanged_ = true;
}

}  // namespace Corvelane
