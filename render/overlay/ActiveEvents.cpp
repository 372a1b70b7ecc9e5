/*
 * Finds the cues shown at a time by a binary search for the last start not after it, then a
 * bounded walk backwards. The cues must be sorted by start, or both the search and the early stop
 * go wrong.
 */
#include "render/overlay/ActiveEvents.h"

#include "media/subtitles/SubtitleTrack.h"

#include <algorithm>
#include <cmath>

namespace CorvelaneVideo {

namespace {

constexpr double defaultLookBackSeconds = 600.0;
// Bounds the walk on tracks with thousands of overlapping cues (karaoke, signs).
constexpr std::int64_t maxLookBackCues = 200000;

}  // namespace

std::vector<std::int32_t> activeEventsAt(const SubtitleTrackData& track, double t)
{
    std::vector<std::int32_t> active;
    // Comparisons with NaN are false, so the window would never end the walk.
    if (std::isnan(t))
        return active;
    const auto& cues = track.cues;
    const auto after = std::upper_bound(cues.begin(), cues.end(), t,
                                        [](double time, const SubtitleCue& cue) { return time < cue.start; });
    const double window = track.maxCueDuration > 0.0 ? track.maxCueDuration : defaultLookBackSeconds;
    const double earliest = t - window;
    std::int64_t i = static_cast<std::int64_t>(after - cues.begin()) - 1;
    for (std::int64_t steps = 0; i >= 0 && steps < maxLookBackCues; --i, ++steps) {
        const SubtitleCue& cue = cues[static_cast<std::size_t>(i)];
        // With a longest duration of 5 and t = 100, cues starting before 95 have ended, and so
        // have all earlier ones.
        if (cue.start < earliest)
            break;
        if (t < cue.end)
            active.push_back(static_cast<std::int32_t>(i));
    }
    std::reverse(active.begin(), active.end());
    return active;
}

}  // namespace CorvelaneVideo
