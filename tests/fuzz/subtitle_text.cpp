// Bytes of a subtitle file -> text -> track. Invariants: the result says whether there are cues,
// styles are never empty, every cue names a style of the track, times are finite, cues are
// sorted and the longest duration is exact.
#include "media/subtitles/SubtitleParser.h"
#include "media/subtitles/SubtitleText.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace CorvelaneVideo;
    const std::vector<char> bytes(data, data + size);
    const std::string text = decodeSubtitleBytes(bytes);
    SubtitleTrackData track;
    const bool found = parseSubtitleText(text, track);
    if (found != !track.cues.empty() || track.styles.empty())
        std::abort();
    double longest = 0.0;
    for (std::size_t i = 0; i < track.cues.size(); ++i) {
        const SubtitleCue& cue = track.cues[i];
        if (cue.styleIndex < 0 || static_cast<std::size_t>(cue.styleIndex) >= track.styles.size())
            std::abort();
        if (!std::isfinite(cue.start) || !std::isfinite(cue.end) || cue.text.empty() || !cue.pixels.empty())
            std::abort();
        if (i > 0 && track.cues[i - 1].start > cue.start)
            std::abort();
        longest = std::max(longest, cue.end - cue.start);
    }
    if (longest != track.maxCueDuration)
        std::abort();
    return 0;
}
