// The subtitle text parsers over a line cursor, so that a whole file is read without a string
// per line. The public entries (parseSrt, parseAss, parseMicroDvdMpl2) wrap these.
#pragma once

#include "media/subtitles/SubtitleTrack.h"
#include "media/subtitles/detail/SubtitleLines.h"

namespace CorvelaneVideo::detail {

void parseSrtLines(const SubtitleLines& lines, SubtitleTrackData& track);
void parseAssLines(const SubtitleLines& lines, SubtitleTrackData& track);
void parseMicroDvdMpl2Lines(const SubtitleLines& lines, char opening, SubtitleTrackData& track);

}  // namespace CorvelaneVideo::detail
