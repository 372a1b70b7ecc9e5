// The user's picture adjustments and picture geometry as one plain copyable value, with its
// "video/image" text form. Pure values and functions; any thread. The GUI thread owns the copy
// in force and hands copies to the renderer.
#pragma once

#include <QMetaType>

#include <cstdint>
#include <string>

namespace CorvelaneVideo {

struct ImageSettings {
    // scale
    static constexpr std::int32_t ScaleFit = 0;
    static constexpr std::int32_t ScaleFill = 1;
    static constexpr std::int32_t ScaleStretch = 2;
    static constexpr std::int32_t ScaleUnscaled = 3;

    double brightness = 0.0;   // -1 .. 1, added
    double contrast = 1.0;     // 0.5 .. 1.5
    double saturation = 1.0;   // 0 .. 2
    double gamma = 1.0;        // 0.5 .. 2
    double temperature = 0.0;  // -1 .. 1, positive warmer
    double sharpness = 0.0;    // 0 .. 1
    double aspect = 0.0;       // display aspect override, 0 = as in the file
    std::int32_t scale = ScaleFit;
    std::int32_t rotation = 0;  // 0, 90, 180 or 270 clockwise, added to the stream's rotation
    bool mirrorH = false;
    bool mirrorV = false;
    double cropLeft = 0.0;  // fractions 0 .. 0.4 cut from each side of the shown picture
    double cropTop = 0.0;
    double cropRight = 0.0;
    double cropBottom = 0.0;
    std::int32_t preset = 0;  // the PicturePreset the six adjustments match, 4 = custom
};

// Starts from the defaults; clamps per key, ignores unknown keys and bad lines.
ImageSettings parseImageSettings(const std::string& text);

std::string imageSettingsToText(const ImageSettings& settings);

// True when the six adjustments are within 1e-6 of brightness 0, contrast 1, saturation 1,
// gamma 1, temperature 0 and sharpness 0.
bool isNeutralPicture(const ImageSettings& settings);

}  // namespace CorvelaneVideo

Q_DECLARE_METATYPE(CorvelaneVideo::ImageSettings)
