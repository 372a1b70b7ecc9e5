// The one way the engine and the track scan open an audio path in a decoder: a CUE track
// reference ("album.cue|3") opens the track's file limited to the track's frames, anything else
// opens the file as it is. Runs on the caller's thread; only the sheet cache is shared.
#pragma once

#include <filesystem>
#include <string>

#include "sound/decoder/AudioFileDecoder.h"

namespace Corvelane {

// On success the decoder is open and, for a track, at the track's first frame with lengthFrames
// the track's length. On failure ERROR says why and the decoder is closed.
bool openAudioSource(AudioFileDecoder& decoder, const std::filesystem::path& path, std::string& error);

}  // namespace Corvelane
