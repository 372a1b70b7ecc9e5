// Which cues of a track are shown at a time. Pure function; any thread (the GUI thread here).
// The track is only read.
#pragma once

#include <cstdint>
#include <vector>

namespace CorvelaneVideo {

struct SubtitleTrackData;

// Indices, ascending, of the cues with start <= t < end. Looks back at most the track's longest
// cue duration (600 s when the track does not give one) and at most 200000 cues.
std::vector<std::int32_t> activeEventsAt(const SubtitleTrackData& track, double t);

}  // namespace CorvelaneVideo
