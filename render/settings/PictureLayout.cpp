/*
 * Computes where the picture lands by following its size through each step: sample aspect,
 * rotation, crop, then scaling to the output and centring. The order matters, because crop
 * fractions and the aspect override refer to the picture as the viewer sees it, after the turn.
 * The mirrors do not change the rectangle and are only passed on.
 */
#include "render/settings/PictureLayout.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace CorvelaneVideo {

namespace {

// fmax/fmin turn a NaN crop into 0 rather than letting it through.
double clampCrop(double crop)
{
    return std::fmin(std::fmax(crop, 0.0), 0.4);
}

std::int32_t totalRotation(std::int32_t streamRotation, std::int32_t settingsRotation)
{
    // Summed in 64 bits so that two large 32-bit angles cannot overflow.
    const std::int64_t sum = std::int64_t{streamRotation} + settingsRotation;
    // The remainder keeps the sign of the sum, so 360 is added and reduced again: -90 becomes 270,
    // and 450 becomes 90.
    return static_cast<std::int32_t>((sum % 360 + 360) % 360);
}

}  // namespace

PictureLayout computePictureLayout(std::int32_t pictureWidth, std::int32_t pictureHeight,
                                   double sampleAspect, std::int32_t streamRotation,
                                   const ImageSettings& settings, std::int32_t outputWidth,
                                   std::int32_t outputHeight)
{
    // The defaults returned for an empty size have a zero-sized rectangle, and the early return
    // keeps zero out of the divisions below.
    PictureLayout layout;
    if (pictureWidth <= 0 || pictureHeight <= 0 || outputWidth <= 0 || outputHeight <= 0)
        return layout;

    layout.rotation = totalRotation(streamRotation, settings.rotation);
    layout.mirrorH = settings.mirrorH;
    layout.mirrorV = settings.mirrorV;

    const double aspect = std::isfinite(sampleAspect) && sampleAspect > 0.0 ? sampleAspect : 1.0;
    double w = pictureWidth * aspect;
    double h = pictureHeight;
    if (layout.rotation == 90 || layout.rotation == 270)
        std::swap(w, h);

    layout.shownLeft = clampCrop(settings.cropLeft);
    layout.shownTop = clampCrop(settings.cropTop);
    layout.shownRight = 1.0 - clampCrop(settings.cropRight);
    layout.shownBottom = 1.0 - clampCrop(settings.cropBottom);

    // Each crop is at most 0.4, so at least 0.2 of either side remains and vh stays above zero.
    const double vh = h * (layout.shownBottom - layout.shownTop);
    // The override describes the part left after the crop: with vh 800 and aspect 1.5, vw is 1200.
    const double vw =
        settings.aspect > 0.0 ? settings.aspect * vh : w * (layout.shownRight - layout.shownLeft);

    const double W = outputWidth;
    const double H = outputHeight;
    switch (settings.scale) {
    case ImageSettings::ScaleFill: {
        // The larger factor covers the output: 1920x800 on 1920x1080 gives k = 1.35 and a width of
        // 2592.
        const double k = std::max(H / vh, W / vw);
        layout.width = k * vw;
        layout.height = k * vh;
        break;
    }
    case ImageSettings::ScaleStretch:
        layout.width = W;
        layout.height = H;
        break;
    case ImageSettings::ScaleUnscaled:
        layout.width = vw;
        layout.height = vh;
        break;
    default: {
        // The smaller factor keeps the whole picture visible; the same 1920x800 stays at k = 1
        // with bars of 140 pixels above and below. Unknown scale values land here too.
        const double k = std::min(H / vh, W / vw);
        layout.width = k * vw;
        layout.height = k * vh;
        break;
    }
    }
    // Negative when the picture is wider than the output: a width of 2592 on 1920 starts at -336,
    // so both sides lose the same amount.
    layout.x = (W - layout.width) * 0.5;
    layout.y = (H - layout.height) * 0.5;
    return layout;
}

}  // namespace CorvelaneVideo
