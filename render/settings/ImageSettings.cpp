/*
 * Converts ImageSettings to and from text through one table, in which each key pairs a setter that
 * limits the parsed number with a getter that prints the field. Parsing and printing share that
 * table, so a new setting needs a single entry to work both ways. The preset has no key; it is
 * derived from the other fields once parsing is done.
 */
#include "render/settings/ImageSettings.h"

#include "render/settings/PicturePreset.h"
#include "render/settings/SettingKeys.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string_view>

namespace CorvelaneVideo {

namespace {

using ImageKey = SettingKey<ImageSettings>;

std::string integerText(std::int32_t value)
{
    return std::to_string(value);
}

std::int32_t takeScale(double value)
{
    // Truncated first, so 3.9 is "unscaled" and -0.5 is "fit".
    const double whole = std::trunc(value);
    // NaN fails both comparisons and ends as ScaleFit, so the cast only ever sees 0 to 3.
    return whole >= 0.0 && whole <= 3.0 ? static_cast<std::int32_t>(whole) : ImageSettings::ScaleFit;
}

// Accepts only the three exact quarter turns after truncation: 90.7 becomes 90, while 45, 360 and
// -90 all become 0.
std::int32_t takeRotation(double value)
{
    const double whole = std::trunc(value);
    return whole == 90.0 || whole == 180.0 || whole == 270.0 ? static_cast<std::int32_t>(whole) : 0;
}

// Setters limit values in different ways. Most clamp to the nearest bound, so a brightness of 3
// becomes 1. An aspect outside the open range 0.2 to 6 is dropped instead: 7 becomes 0, which
// means the file's own aspect. The mirrors take any non-zero number as on. The array size must
// grow with each added entry, or the extra one does not compile.
const std::array<ImageKey, 15> settingKeys = {{
    {"brightness", [](ImageSettings& s, double v) { s.brightness = std::clamp(v, -1.0, 1.0); },
     [](const ImageSettings& s) { return formatSettingNumber(s.brightness); }},
    {"contrast", [](ImageSettings& s, double v) { s.contrast = std::clamp(v, 0.5, 1.5); },
     [](const ImageSettings& s) { return formatSettingNumber(s.contrast); }},
    {"saturation", [](ImageSettings& s, double v) { s.saturation = std::clamp(v, 0.0, 2.0); },
     [](const ImageSettings& s) { return formatSettingNumber(s.saturation); }},
    {"gamma", [](ImageSettings& s, double v) { s.gamma = std::clamp(v, 0.5, 2.0); },
     [](const ImageSettings& s) { return formatSettingNumber(s.gamma); }},
    {"temperature", [](ImageSettings& s, double v) { s.temperature = std::clamp(v, -1.0, 1.0); },
     [](const ImageSettings& s) { return formatSettingNumber(s.temperature); }},
    {"sharpness", [](ImageSettings& s, double v) { s.sharpness = std::clamp(v, 0.0, 1.0); },
     [](const ImageSettings& s) { return formatSettingNumber(s.sharpness); }},
    {"aspect", [](ImageSettings& s, double v) { s.aspect = v > 0.2 && v < 6.0 ? v : 0.0; },
     [](const ImageSettings& s) { return formatSettingNumber(s.aspect); }},
    {"scale", [](ImageSettings& s, double v) { s.scale = takeScale(v); },
     [](const ImageSettings& s) { return integerText(s.scale); }},
    {"rotation", [](ImageSettings& s, double v) { s.rotation = takeRotation(v); },
     [](const ImageSettings& s) { return integerText(s.rotation); }},
    {"mirrorH", [](ImageSettings& s, double v) { s.mirrorH = v != 0.0; },
     [](const ImageSettings& s) { return settingFlagText(s.mirrorH); }},
    {"mirrorV", [](ImageSettings& s, double v) { s.mirrorV = v != 0.0; },
     [](const ImageSettings& s) { return settingFlagText(s.mirrorV); }},
    {"cropLeft", [](ImageSettings& s, double v) { s.cropLeft = std::clamp(v, 0.0, 0.4); },
     [](const ImageSettings& s) { return formatSettingNumber(s.cropLeft); }},
    {"cropTop", [](ImageSettings& s, double v) { s.cropTop = std::clamp(v, 0.0, 0.4); },
     [](const ImageSettings& s) { return formatSettingNumber(s.cropTop); }},
    {"cropRight", [](ImageSettings& s, double v) { s.cropRight = std::clamp(v, 0.0, 0.4); },
     [](const ImageSettings& s) { return formatSettingNumber(s.cropRight); }},
    {"cropBottom", [](ImageSettings& s, double v) { s.cropBottom = std::clamp(v, 0.0, 0.4); },
     [](const ImageSettings& s) { return formatSettingNumber(s.cropBottom); }},
}};

}  // namespace

ImageSettings parseImageSettings(const std::string& text)
{
    // Keys absent from the text keep these member defaults, so empty text yields a neutral picture
    // with no crop.
    ImageSettings settings;
    takeSettingLines<ImageSettings>(text, settingKeys, settings);
    // Must follow the line above, because the match depends on the final, already limited
    // adjustments.
    settings.preset = matchPicturePreset(settings);
    return settings;
}

// The text carries no preset, since the table has no entry for it; parseImageSettings works it out
// again from the adjustments.
std::string imageSettingsToText(const ImageSettings& settings)
{
    return settingLinesText<ImageSettings>(settings, settingKeys);
}

}  // namespace CorvelaneVideo
