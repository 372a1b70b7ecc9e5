// Bitmap subtitle pictures as cues, and their end times. PGS and DVB give no usable end: a
// picture stays until the next event (often an empty "clear" event), so ends are settled
// against the starts of all events read. Pure functions; the extraction's thread.
#pragma once

#include "media/subtitles/SubtitleTrack.h"

#include <cstdint>
#include <vector>

struct AVSubtitleRect;

namespace CorvelaneVideo::detail {

constexpr int kMaxBitmapSide = 8192;
constexpr std::int64_t kMaxBitmapPixels = 16 * 1024 * 1024;

// The rectangle's picture as premultiplied 0xAARRGGBB pixels into CUE (x, y, size, pixels);
// false when it has no indices or palette, or its size or line size is out of bounds.
bool bitmapRectToCue(const AVSubtitleRect& rect, SubtitleCue& cue);

// The pixels a rectangle would take, 0 when bitmapRectToCue would refuse it.
std::int64_t bitmapRectPixels(const AVSubtitleRect& rect);

// One cue's end as read, before the next event is known.
struct CueEnd {
    bool bitmap = false;
    bool open = false;  // the source gave no end
};

// Sorted starts of every decoded event, empty ones included.
class EventStarts {
public:
    void add(double start);
    // The first event start after START, or false when there is none.
    bool nextAfter(double start, double& next) const;

private:
    std::vector<double> starts_;
};

constexpr double kOpenCueSeconds = 3.0;

// The end CUE is shown until: a bitmap cue ends at the next event at the latest (at once when it
// is open); an open cue with no later event, and any open text cue, lasts 3 s.
double settledEnd(const SubtitleCue& cue, const CueEnd& end, const EventStarts& events);
// The same for a cue from START to END as read.
double settledEnd(double start, double end, const CueEnd& kind, const EventStarts& events);

}  // namespace CorvelaneVideo::detail
