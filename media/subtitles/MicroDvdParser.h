// MicroDVD ({start}{end}text in frames) and MPL2 ([start][end]text in tenths of a second).
// Pure functions; any thread.
#pragma once

#include "media/subtitles/SubtitleTrack.h"

#include <string>
#include <vector>

namespace CorvelaneVideo {

// OPENING is '{' for MicroDVD and '[' for MPL2; appends cues.
void parseMicroDvdMpl2(const std::vector<std::string>& lines, char opening, SubtitleTrackData& track);

// The line begins with OPENING digits CLOSING twice, with no blanks.
bool hasFramePrefix(const std::string& line, char opening);

}  // namespace CorvelaneVideo
