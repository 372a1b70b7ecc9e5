// A decoded picture as an ordinary 8-bit RGB image on the CPU: scaled into a given size with
// black bars, rotated as the stream asks, tone-mapped when PQ or HLG. For previews, thumbnails,
// snapshots and sheets; pure function, any thread (the frame is only read).
#pragma once

#include "media/picture/VideoFrame.h"

#include <cstdint>
#include <vector>

namespace CorvelaneVideo {

// PIXELS becomes WIDTH * HEIGHT pixels of the bytes B, G, R, 255, rows top first. False, with
// PIXELS untouched, when the frame or the size is empty, or when a plane holds fewer rows than
// the frame's size and strides promise.
bool frameToRgb(const VideoFrame& frame, int width, int height, std::vector<std::uint8_t>& pixels);

}  // namespace CorvelaneVideo
