// Subtitle cues and tracks built in code for the painter and renderer tests and benchmarks.
// Plain values; any thread.
#pragma once

#include "media/subtitles/SubtitleTrack.h"

#include <cstdint>
#include <memory>
#include <string>

namespace CorvelaneTest {

// A bitmap cue from 0 to 2 s at (X, Y) of WIDTH x HEIGHT with PIXELCOUNT pixels of one value.
inline CorvelaneVideo::SubtitleCue bitmapCue(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
                                             std::size_t pixelCount, std::uint32_t pixel = 0xFFFF0000u)
{
    CorvelaneVideo::SubtitleCue cue;
    cue.start = 0.0;
    cue.end = 2.0;
    cue.x = x;
    cue.y = y;
    cue.width = width;
    cue.height = height;
    cue.pixels.assign(pixelCount, pixel);
    return cue;
}

// COUNT text cues "Cue i", each from 2i to 2i + 1.5 s, sorted.
inline std::shared_ptr<CorvelaneVideo::SubtitleTrackData> numberedCueTrack(int count)
{
    auto track = std::make_shared<CorvelaneVideo::SubtitleTrackData>();
    for (int i = 0; i < count; ++i) {
        CorvelaneVideo::SubtitleCue cue;
        cue.start = i * 2.0;
        cue.end = i * 2.0 + 1.5;
        cue.text = "Cue " + std::to_string(i);
        track->cues.push_back(cue);
    }
    track->sortCues();
    return track;
}

}  // namespace CorvelaneTest
