/*
 * Converts FFmpeg's palette pictures into premultiplied cues and works out when a cue ends.
 * bitmapRectPixels is the gate: the conversion starts with it, and a caller can use it to learn
 * the cost before allocating. EventStarts collects the starts of the events, and settledEnd
 * combines them with the end as read, so it can be repeated as more events arrive.
 */
#include "media/subtitles/detail/BitmapCues.h"

extern "C" {
#include <libavcodec/avcodec.h>
}

#include <algorithm>
#include <cstring>

namespace CorvelaneVideo::detail {

std::int64_t bitmapRectPixels(const AVSubtitleRect& rect)
{
    if (rect.type != SUBTITLE_BITMAP || !rect.data[0] || !rect.data[1])
        return 0;
    if (rect.w < 1 || rect.h < 1 || rect.w > kMaxBitmapSide || rect.h > kMaxBitmapSide)
        return 0;
    const std::int64_t pixels = static_cast<std::int64_t>(rect.w) * rect.h;
    // The area is bounded as well as the sides: 8192 x 2048 is just allowed, 8192 x 2049 is not. A
    // line size below the width, negative ones included, would make rows overlap or run backwards.
    if (pixels > kMaxBitmapPixels || rect.linesize[0] < rect.w)
        return 0;
    return pixels;
}

namespace {

// Each channel is scaled by alpha and rounded down, so none exceeds alpha: 200 at alpha 128 gives
// 25600 / 255 = 100.
std::uint32_t premultiplied(std::uint32_t argb)
{
    const std::uint32_t a = argb >> 24;
    auto channel = [&](int shift) { return (((argb >> shift) & 0xFFu) * a / 255u) << shift; };
    return (a << 24) | channel(16) | channel(8) | channel(0);
}

}  // namespace

// Sets position, size and pixels; start, end and style remain the caller's. A refused rectangle
// leaves the cue untouched.
bool bitmapRectToCue(const AVSubtitleRect& rect, SubtitleCue& cue)
{
    if (bitmapRectPixels(rect) == 0)
        return false;
    // Indices past the palette's colours (never written by FFmpeg's decoders) stay transparent.
    const int colours = std::clamp(rect.nb_colors, 0, 256);
    // 256 entries cover what a one-byte index can hold, so the pixel loop needs no bounds check.
    std::uint32_t palette[256] = {};
    std::memcpy(palette, rect.data[1], static_cast<std::size_t>(colours) * sizeof(std::uint32_t));
    for (int i = 0; i < colours; ++i)
        palette[i] = premultiplied(palette[i]);
    cue.x = rect.x;
    cue.y = rect.y;
    cue.width = rect.w;
    cue.height = rect.h;
    cue.pixels.resize(static_cast<std::size_t>(rect.w) * static_cast<std::size_t>(rect.h));
    std::uint32_t* out = cue.pixels.data();
    for (int row = 0; row < rect.h; ++row) {
        // Rows are linesize bytes apart, which may be more than the width.
        const std::uint8_t* indices = rect.data[0] + static_cast<std::ptrdiff_t>(row) * rect.linesize[0];
        for (int col = 0; col < rect.w; ++col)
            *out++ = palette[indices[col]];
    }
    return true;
}

void EventStarts::add(double start)
{
    // Starts may arrive out of order, as when an earlier part of the file is read later. The
    // insertion keeps the list sorted and free of repeats, which nextAfter's binary search relies
    // on.
    auto at = std::upper_bound(starts_.begin(), starts_.end(), start);
    if (at != starts_.begin() && *(at - 1) == start)
        return;
    starts_.insert(at, start);
}

bool EventStarts::nextAfter(double start, double& next) const
{
    // Strictly after: pictures of one event share a start and must not end each other.
    auto at = std::upper_bound(starts_.begin(), starts_.end(), start);
    if (at == starts_.end())
        return false;
    next = *at;
    return true;
}

double settledEnd(const SubtitleCue& cue, const CueEnd& end, const EventStarts& events)
{
    return settledEnd(cue.start, cue.end, end, events);
}

// With a next event at 12.5, a bitmap from 10 to 15 ends at 12.5, and so does an open one from 10;
// with no next event the open one ends at 13. A text cue from 10 to 15 keeps 15.
double settledEnd(double start, double end, const CueEnd& kind, const EventStarts& events)
{
    double next = 0.0;
    const bool haveNext = kind.bitmap && events.nextAfter(start, next);
    if (kind.open)
        return haveNext ? next : start + kOpenCueSeconds;
    return haveNext ? std::min(end, next) : end;
}

}  // namespace CorvelaneVideo::detail
