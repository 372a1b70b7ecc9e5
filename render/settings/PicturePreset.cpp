/*
 * Holds the preset rows and links them to settings in both directions: applying copies a row into
 * the settings, matching looks for the row the settings equal. Both cover the same six
 * adjustments, so settings just applied match their row again until one is changed.
 */
#include "render/settings/PicturePreset.h"

#include <cmath>

namespace CorvelaneVideo {

const std::array<PicturePreset, 4> picturePresets = {{
    {"Standard", "Standard", 0.0, 1.0, 1.0, 1.0, 0.0, 0.0},
    {"Cinema", "Cinema", 0.0, 1.1, 0.92, 0.95, 0.08, 0.1},
    {"Vivid", "Vivid", 0.02, 1.15, 1.35, 1.0, -0.05, 0.35},
    {"Night", "Night", -0.12, 0.95, 0.9, 1.1, 0.25, 0.0},
}};

namespace {

// A NaN on either side gives false, so settings holding one match no row.
bool near(double a, double b)
{
    return std::fabs(a - b) <= 1e-6;
}

bool matches(const ImageSettings& s, const PicturePreset& p)
{
    return near(s.brightness, p.brightness) && near(s.contrast, p.contrast) &&
           near(s.saturation, p.saturation) && near(s.gamma, p.gamma) &&
           near(s.temperature, p.temperature) && near(s.sharpness, p.sharpness);
}

}  // namespace

void applyPicturePreset(ImageSettings& settings, std::int32_t index)
{
    // CustomPicturePreset, 4, is one past the last row and also returns here, leaving the settings
    // and their preset as they were.
    if (index < 0 || index >= static_cast<std::int32_t>(picturePresets.size()))
        return;
    const PicturePreset& p = picturePresets[static_cast<std::size_t>(index)];
    settings.brightness = p.brightness;
    settings.contrast = p.contrast;
    settings.saturation = p.saturation;
    settings.gamma = p.gamma;
    settings.temperature = p.temperature;
    settings.sharpness = p.sharpness;
    settings.preset = index;
}

bool isNeutralPicture(const ImageSettings& settings)
{
    // The "Standard" row is the neutral picture.
    return matches(settings, picturePresets[0]);
}

std::int32_t matchPicturePreset(const ImageSettings& settings)
{
    // The rows differ by far more than the tolerance, so at most one can match.
    for (std::size_t i = 0; i < picturePresets.size(); ++i) {
        if (matches(settings, picturePresets[i]))
            return static_cast<std::int32_t>(i);
    }
    return CustomPicturePreset;
}

}  // namespace CorvelaneVideo
