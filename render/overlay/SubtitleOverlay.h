// Paints the cues of a track that are active at a time into a transparent image of the output
// size, for the presenter to blend over the picture. Run on the GUI thread; the track is only read
// (it is never changed once handed over). Each calling thread keeps the pixels of the text cues
// it painted (CuePaintCache) and reuses them byte for byte, so calls on any thread stay independent.
#pragma once

#include "render/overlay/OverlayImage.h"

#include <cstdint>

namespace CorvelaneVideo {

struct SubtitleAppearance;
struct SubtitleTrackData;

// A rectangle in output pixels.
struct PixelRect {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;

    bool operator==(const PixelRect&) const = default;
};

// True when anything was painted; OUT then holds the image, otherwise it is empty. Text is placed
// and scaled within TEXTAREA (the whole image when null or empty), bitmap cues on PICTURERECT
// (else the text area). CLEARBOTTOM rows at the image's bottom are a band the caller covers with
// something of its own: cues placed at the bottom stand above it (0: no band).
bool renderSubtitleOverlay(const SubtitleTrackData& track, double t, int width, int height,
                           OverlayImage& out, const SubtitleAppearance& appearance,
                           const PixelRect* textArea, const PixelRect* pictureRect, int clearBottom = 0);

}  // namespace CorvelaneVideo
