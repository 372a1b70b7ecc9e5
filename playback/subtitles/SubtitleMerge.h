// How the parts of background loads come together into the one track the picture shows. Each
// part holds everything its load has read so far, so it replaces the earlier parts of the same
// load; the cues of earlier loads of the track (before a far seek) stay under it. Pure; the
// controller calls it on the GUI thread.
#pragma once

#include "media/subtitles/SubtitleTrack.h"

#include <memory>

namespace CorvelaneVideo {

// DATA: what the track shows (replaced, never changed in place: the sink may hold it).
// CARRIED: the cues of the track's earlier loads. PART: one part of a load; CURRENT: it comes
// from the track's latest load; DONE: that load has read the whole stream.
void mergeSubtitlePart(std::shared_ptr<SubtitleTrackData>& data, std::shared_ptr<const SubtitleTrackData>& carried,
                       const std::shared_ptr<SubtitleTrackData>& part, bool current, bool done);

}  // namespace CorvelaneVideo
