// Pushes a SoundSettings record into an AudioEngine: output device and mode, passthrough and the
// processing stages. Called on the engine's controlling thread while no open or restart runs;
// the stages take their settings as atomics or published snapshots.
#pragma once

#include "playback/settings/SoundSettings.h"
#include "sound/engine/AudioEngine.h"

namespace CorvelaneVideo {

// With receiver passthrough every stage is off and the output exclusive; the record is unchanged.
void applySoundSettings(Corvelane::AudioEngine& engine, const SoundSettings& settings);

}  // namespace CorvelaneVideo
