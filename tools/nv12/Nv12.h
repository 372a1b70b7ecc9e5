// Pictures turned into the limited-range NV12 planes the H.264 encoder takes: from 32-bit RGB
// rows, or straight from a decoded frame by area averaging. Pure functions without state; any
// thread. The caller owns the planes; they are resized here.
#pragma once

#include "media/picture/VideoFrame.h"

#include <cstdint>
#include <vector>

namespace CorvelaneVideo {

// RGB holds HEIGHT rows of WIDTH pixels B, G, R, x. WIDTH and HEIGHT are even. LUMA becomes
// WIDTH * HEIGHT bytes, CHROMA HEIGHT / 2 rows of WIDTH / 2 pairs Cb, Cr (BT.709, limited range).
void rgbToNv12(const std::uint8_t* rgb, int width, int height, std::vector<std::uint8_t>& luma,
               std::vector<std::uint8_t>& chroma);

// The frame's coded picture stretched to WIDTH x HEIGHT (even) in its own colour matrix; a
// full-range frame is mapped to limited range. Of 16-bit samples only the high byte counts.
void frameToNv12(const VideoFrame& frame, int width, int height, std::vector<std::uint8_t>& luma,
                 std::vector<std::uint8_t>& chroma);

}  // namespace CorvelaneVideo
