#include "render/settings/SubtitleAppearance.h"

#include "render/settings/SettingNumber.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string_view>

namespace CorvelaneVideo {

namespace {

// One key of the text form: how a parsed number is taken and how the field is written.
struct AppearanceKey {
    std::string_view key;
    void (*take)(SubtitleAppearance&, double);
    std::string (*write)(const SubtitleAppearance&);
};

std::string flagText(bool value)
{
    return value ? "1" : "0";
}

const std::array<AppearanceKey, 7> appearanceKeys = {{
    {"size", [](SubtitleAppearance& a, double v) { a.size = std::clamp(v, 0.5, 2.5); },
     [](const SubtitleAppearance& a) { return formatSettingNumber(a.size); }},
    {"colour",
     [](SubtitleAppearance& a, double v) {
         a.colour = static_cast<std::uint32_t>(std::clamp(v, 0.0, 16777215.0));
     },
     [](const SubtitleAppearance& a) { return std::to_string(a.colour); }},
    {"forceColour", [](SubtitleAppearance& a, double v) { a.forceColour = v != 0.0; },
     [](const SubtitleAppearance& a) { return flagText(a.forceColour); }},
    {"background",
     [](SubtitleAppearance& a, double v) {
         a.background = static_cast<std::int32_t>(std::clamp(std::round(v), 0.0, 100.0));
     },
     [](const SubtitleAppearance& a) { return std::to_string(a.background); }},
    {"outline", [](SubtitleAppearance& a, double v) { a.outline = v != 0.0; },
     [](const SubtitleAppearance& a) { return flagText(a.outline); }},
    {"lift", [](SubtitleAppearance& a, double v) { a.lift = std::clamp(v, -0.2, 0.4); },
     [](const SubtitleAppearance& a) { return formatSettingNumber(a.lift); }},
    {"inside", [](SubtitleAppearance& a, double v) { a.inside = v != 0.0; },
     [](const SubtitleAppearance& a) { return flagText(a.inside); }},
}};

}  // namespace

SubtitleAppearance parseSubtitleAppearance(const std::string& text)
{
    SubtitleAppearance appearance;
    forEachSettingLine(text, [&appearance](std::string_view key, std::string_view value) {
        const auto rule = std::find_if(appearanceKeys.begin(), appearanceKeys.end(),
                                       [key](const AppearanceKey& k) { return k.key == key; });
        double number = 0.0;
        if (rule != appearanceKeys.end() && readSettingNumber(value, number))
            rule->take(appearance, number);
    });
    return appearance;
}

std::string subtitleAppearanceToText(const SubtitleAppearance& appearance)
{
    std::string text;
    for (const AppearanceKey& k : appearanceKeys) {
        text.append(k.key);
        text += '=';
        text += k.write(appearance);
        text += '\n';
    }
    return text;
}

}  // namespace CorvelaneVideo
