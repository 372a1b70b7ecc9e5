// Helpers of the subtitle painter tests: a Qt GUI application for fonts (made once, kept for the
// process), tracks built in code, and measures of painted overlay images.
#pragma once

#include "media/subtitles/SubtitleTrack.h"
#include "tests/support/CueTracks.h"
#include "render/overlay/OverlayImage.h"

#include <QRect>

#include <cstdint>
#include <string>

namespace CorvelaneTest {

// Makes the offscreen GUI application when the suite's main made none.
void ensureGuiApplication();

// The installed font the tests lay text out in: its metrics, never numbers, give expectations.
inline const char* testFontName()
{
    return "DejaVu Sans";
}

// A plain style in the test font: no outline or shadow, so pixels are exactly the text's.
CorvelaneVideo::SubtitleStyle plainStyle(std::int32_t alignment = 2);

CorvelaneVideo::SubtitleCue textCue(double start, double end, const std::string& text, bool assStyled = false);

// The bounding box of the pixels whose alpha is above ALPHAFLOOR; empty when there are none.
QRect inkBox(const CorvelaneVideo::OverlayImage& image, int alphaFloor = 0);

// The box of the pixels of one colour (0xRRGGBB) drawn fully opaque.
QRect opaqueBoxOf(const CorvelaneVideo::OverlayImage& image, std::uint32_t rgb);

// The box of the pixels of one colour (0xRRGGBB, each channel 0 or 255) at alpha 64 and up.
QRect colourBoxOf(const CorvelaneVideo::OverlayImage& image, std::uint32_t rgb);

// Pixel (x, y) as 0xAARRGGBB (premultiplied).
std::uint32_t pixelAt(const CorvelaneVideo::OverlayImage& image, int x, int y);

}  // namespace CorvelaneTest
