// ASS/SSA scripts: script info, styles and dialogue events; and the detection of a subtitle
// text's format. Pure functions; any thread.
#pragma once

#include "media/subtitles/SubtitleTrack.h"

#include <cstdint>
#include <string>
#include <vector>

namespace CorvelaneVideo {

// Appends styles and cues and sets the play resolution.
void parseAss(const std::vector<std::string>& lines, SubtitleTrackData& track);

// "&HAABBGGRR&" in hexadecimal, else a decimal number (SSA); text that is no number gives 0.
std::uint32_t parseAssColour(const std::string& text);

}  // namespace CorvelaneVideo
