// The text form of a WASAPI stream format used in the output status and the diagnostics file,
// for example "48000 Hz / 24 valid / 32 container / 2 ch". Pure function, any thread.
#pragma once

#include <string>

#include "platform/audio/WaveFormat.h"

namespace Corvelane {

// FORMAT points at a WAVEFORMATEX, or at the WAVEFORMATEX that opens a WAVEFORMATEXTENSIBLE
// (tag WAVE_FORMAT_EXTENSIBLE and cbSize above 21), whose valid bits are then reported.
std::string describeWaveFormat(const win::WAVEFORMATEX* format);

}  // namespace Corvelane
