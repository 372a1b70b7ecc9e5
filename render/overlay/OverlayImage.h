// An image blended over the picture: the painted subtitles or the full-screen control bar.
// A plain value, copied by whoever keeps it; any thread.
#pragma once

#include <cstdint>
#include <vector>

namespace CorvelaneVideo {

struct OverlayImage {
    std::int32_t width = 0;
    std::int32_t height = 0;
    // width * height * 4 bytes, rows top to bottom without padding, each pixel B, G, R, A with
    // premultiplied colour (the memory of a QImage in ARGB32_Premultiplied).
    std::vector<std::uint8_t> pixels;

    // A zero size or no bytes stands for no image at all.
    bool isEmpty() const { return width <= 0 || height <= 0 || pixels.empty(); }
};

}  // namespace CorvelaneVideo
