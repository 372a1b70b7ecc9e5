/*
 * Keeps the text form of the subtitle look in one table, where each row joins a key to the
 * function that clamps a number into its field and the one that writes the field out. Parsing and
 * writing both go through this table, so a new row serves both directions.
 */
#include "render/settings/SubtitleAppearance.h"

#include "render/settings/SettingKeys.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace CorvelaneVideo {

namespace {

using AppearanceKey = SettingKey<SubtitleAppearance>;

const std::array<AppearanceKey, 7> appearanceKeys = {{
    {"size", [](SubtitleAppearance& a, double v) { a.size = std::clamp(v, 0.5, 2.5); },
     [](const SubtitleAppearance& a) { return formatSettingNumber(a.size); }},
    {"colour",
     [](SubtitleAppearance& a, double v) {
         // Clamped before the cast, because converting a negative or too large double to an
         // unsigned integer is undefined. A fraction is dropped: 255.9 gives 255.
         a.colour = static_cast<std::uint32_t>(std::clamp(v, 0.0, 16777215.0));
     },
     [](const SubtitleAppearance& a) { return std::to_string(a.colour); }},
    {"forceColour", [](SubtitleAppearance& a, double v) { a.forceColour = v != 0.0; },
     [](const SubtitleAppearance& a) { return settingFlagText(a.forceColour); }},
    {"background",
     [](SubtitleAppearance& a, double v) {
         // Rounded rather than truncated, so 49.6 gives 50.
         a.background = static_cast<std::int32_t>(std::clamp(std::round(v), 0.0, 100.0));
     },
     [](const SubtitleAppearance& a) { return std::to_string(a.background); }},
    {"outline", [](SubtitleAppearance& a, double v) { a.outline = v != 0.0; },
     [](const SubtitleAppearance& a) { return settingFlagText(a.outline); }},
    {"lift", [](SubtitleAppearance& a, double v) { a.lift = std::clamp(v, -0.2, 0.4); },
     [](const SubtitleAppearance& a) { return formatSettingNumber(a.lift); }},
    {"inside", [](SubtitleAppearance& a, double v) { a.inside = v != 0.0; },
     [](const SubtitleAppearance& a) { return settingFlagText(a.inside); }},
}};

}  // namespace

SubtitleAppearance parseSubtitleAppearance(const std::string& text)
{
    SubtitleAppearance appearance;
    // Lines are taken in text order, so the last of two "size" lines wins.
    takeSettingLines<SubtitleAppearance>(text, appearanceKeys, appearance);
    return appearance;
}

std::string subtitleAppearanceToText(const SubtitleAppearance& appearance)
{
    return settingLinesText<SubtitleAppearance>(appearance, appearanceKeys);
}

}  // namespace CorvelaneVideo
