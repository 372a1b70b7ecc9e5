// The four named picture presets and the matching of settings against them. Constant data and
// pure functions; any thread.
#pragma once

#include "render/settings/ImageSettings.h"

#include <array>
#include <cstdint>

namespace CorvelaneVideo {

struct PicturePreset {
    const char* name;
    const char* label;  // listed (translated) by the picture panel
    double brightness;
    double contrast;
    double saturation;
    double gamma;
    double temperature;
    double sharpness;
};

inline constexpr std::int32_t CustomPicturePreset = 4;

extern const std::array<PicturePreset, 4> picturePresets;

// For 0 .. 3 copies that row's six adjustments and sets preset; any other index changes nothing.
void applyPicturePreset(ImageSettings& settings, std::int32_t index);

// The first row whose six adjustments equal the settings' within 1e-6, else CustomPicturePreset.
std::int32_t matchPicturePreset(const ImageSettings& settings);

}  // namespace CorvelaneVideo
