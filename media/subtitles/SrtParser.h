// SubRip and WebVTT: one parser reads both as blocks opened by a "-->" line, with their HTML-like
// markup turned into ASS override tags. Pure functions; any thread.
#pragma once

#include "media/subtitles/SubtitleTrack.h"

#include <string>
#include <vector>

namespace CorvelaneVideo {

// Appends the cues found; neither clears the track, adds styles nor sorts.
void parseSrt(const std::vector<std::string>& lines, SubtitleTrackData& track);

// One line of cue text with <i>, <b>, <u>, <font color> and four entities as ASS tags.
std::string htmlToAssTags(const std::string& text);

// [[h:]m:]s[.fraction] with "," taken as "."; an empty text is 0. False when a group has no digit.
bool parseSubtitleTime(std::string text, double& seconds);

}  // namespace CorvelaneVideo
