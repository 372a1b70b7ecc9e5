// How a seek whose landing began past its target tries again: some demuxers (MPEG-TS) land on any
// packet, often after the key frame that comes before the target. Each retry goes back from the
// last landing by a margin that doubles, and once that passes the file's start, asks for a place
// before it, where every demuxer lands on the first packet. Pure functions, any thread.
#pragma once

namespace CorvelaneVideo {

// Seconds on the media timeline before the file's start: even when decoding order starts before
// the first picture's time (B-frames), no demuxer lands later than the first packet there.
inline constexpr double seekBeforeTheStart = -1.0;

// The margin of the next retry after one of MARGIN seconds (0 before the first retry).
constexpr double nextSeekBackMargin(double margin)
{
    return margin > 0.0 ? 2.0 * margin : 1.0;
}

// Where a retry at POSITION seconds asks the demuxer to land: there, or before the file's start
// once POSITION lies before it.
constexpr double seekBackPosition(double position)
{
    return position >= 0.0 ? position : seekBeforeTheStart;
}

}  // namespace CorvelaneVideo
