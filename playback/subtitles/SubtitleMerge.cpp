#include "playback/subtitles/SubtitleMerge.h"

namespace CorvelaneVideo {

namespace {

// PART's cues before OLD's, sorted by start, each repeated cue once (PART's is kept). Repeats
// are found by the whole cue, so two different bitmaps with equal times both stay.
std::shared_ptr<SubtitleTrackData> combined(const SubtitleTrackData& part,
                                            const std::shared_ptr<const SubtitleTrackData>& old)
{
    auto merged = std::make_shared<SubtitleTrackData>();
    merged->styles = part.styles;
    merged->playResX = part.playResX;
    merged->playResY = part.playResY;
    merged->cues = part.cues;
    if (old)
        merged->cues.insert(merged->cues.end(), old->cues.begin(), old->cues.end());
    merged->sortCues();
    removeDuplicateCues(merged->cues);
    return merged;
}

}  // namespace

void mergeSubtitlePart(std::shared_ptr<SubtitleTrackData>& data, std::shared_ptr<const SubtitleTrackData>& carried,
                       const std::shared_ptr<SubtitleTrackData>& part, bool current, bool done)
{
    if (!data || data->cues.empty() || done) {
        // A whole stream from an older load is all there is; the newer load's parts go on it.
        if (done && !current)
            carried = part;
        data = part;
        return;
    }
    if (current) {
        data = combined(*part, carried);
        return;
    }
    carried = combined(*part, carried);
    data = combined(*part, data);
}

}  // namespace CorvelaneVideo
