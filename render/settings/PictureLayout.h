// Where a picture lands on the output: its rectangle in output pixels, the shown part after the
// crop, the total rotation and the mirrors. Pure value and function; any thread. The presenter
// draws with it; the renderer and the overlay painter place subtitles with it.
#pragma once

#include "render/settings/ImageSettings.h"

#include <cstdint>

namespace CorvelaneVideo {

struct PictureLayout {
    double x = 0.0;  // picture rectangle in output pixels, top-left origin
    double y = 0.0;
    double width = 0.0;
    double height = 0.0;
    double shownLeft = 0.0;  // shown part as fractions, as the viewer sees it (before mirroring)
    double shownTop = 0.0;
    double shownRight = 1.0;
    double shownBottom = 1.0;
    std::int32_t rotation = 0;  // total clockwise degrees, 0 .. 359
    bool mirrorH = false;
    bool mirrorV = false;
};

// A sample aspect that is not a finite positive number counts as 1. Any size below 1 gives the
// defaults.
PictureLayout computePictureLayout(std::int32_t pictureWidth, std::int32_t pictureHeight,
                                   double sampleAspect, std::int32_t streamRotation,
                                   const ImageSettings& settings, std::int32_t outputWidth,
                                   std::int32_t outputHeight);

}  // namespace CorvelaneVideo
