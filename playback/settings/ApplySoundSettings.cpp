/*
 * Copies one settings record onto the engine's setters and processing stages. Numbers are limited
 * again here, so a record that was never parsed from text still gives values in range.
 */
#include "playback/settings/ApplySoundSettings.h"

#include "sound/dsp/CompressorSettings.h"

#include <algorithm>

namespace CorvelaneVideo {

void applySoundSettings(Corvelane::AudioEngine& engine, const SoundSettings& s)
{
    const bool stages = !s.receiver;
    engine.setDevice(s.device);
    engine.setOutputMode(s.receiver ? Corvelane::OutputMode::Exclusive : s.mode);
    engine.setPassthroughAllowed(s.receiver);
    engine.setCrossfeedAmount(std::clamp(s.cfAmount, 0.0, 1.0));
    engine.setCrossfeedPreset(std::clamp(s.cfMode, 0, 2));
    engine.setCrossfeedEnabled(s.cf && stages);

    Corvelane::EqState eq = makeEqState(s);
    eq.enabled = eq.enabled && stages;
    engine.equalizer.setState(eq);

    // The clamp comes before the cast: a negative preset turned into std::size_t would become a
    // huge row number.
    engine.compressor.setSettings(
        Corvelane::compressorPresetSettings(static_cast<std::size_t>(std::clamp(s.compPreset, 0, 6))));
    engine.compressor.enabled.store(s.comp && stages);
    const bool limiterOn = s.limiter && stages;
    engine.limiter.enabled.store(limiterOn);
    // With the limiter off the boost goes to 0 dB as well, so a stored 6 dB is not applied without
    // it.
    engine.limiter.boostDb.store(limiterOn ? std::clamp(s.boost, 0.0, 18.0) : 0.0);
}

}  // namespace CorvelaneVideo
