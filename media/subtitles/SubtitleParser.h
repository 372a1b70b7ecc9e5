// The one entry that turns the text of a subtitle file into a track: the format is recognised
// from the text (ASS/SSA, MicroDVD, MPL2, else SRT/WebVTT). Pure function; any thread.
#pragma once

#include "media/subtitles/SubtitleTrack.h"

#include <string>

namespace CorvelaneVideo {

// Clears TRACK, parses, adds the default style when none was defined, sorts. True when the
// track has at least one cue.
bool parseSubtitleText(const std::string& text, SubtitleTrackData& track);

}  // namespace CorvelaneVideo
