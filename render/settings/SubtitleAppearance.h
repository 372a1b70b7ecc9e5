// The user's subtitle look as one plain copyable value, with its "video/subtitleLook" text form.
// Pure values and functions; any thread. The GUI thread owns the copy in force and hands copies
// to the renderer.
#pragma once

#include <QMetaType>

#include <cstdint>
#include <string>

namespace CorvelaneVideo {

struct SubtitleAppearance {
    double size = 1.0;                // text size factor, 0.5 .. 2.5
    std::uint32_t colour = 0xFFFFFF;  // text colour 0xRRGGBB
    bool forceColour = false;         // the colour also replaces the colours of styled cues
    std::int32_t background = 0;      // opacity in percent of the box behind each line, 0 = none
    bool outline = true;
    double lift = 0.0;   // bottom lines raised by this fraction of the text area's height
    bool inside = true;  // text placed within the picture rather than the whole output

    bool operator==(const SubtitleAppearance&) const = default;
};

// Starts from the defaults; clamps per key, ignores unknown keys and bad lines.
SubtitleAppearance parseSubtitleAppearance(const std::string& text);

std::string subtitleAppearanceToText(const SubtitleAppearance& appearance);

}  // namespace CorvelaneVideo

Q_DECLARE_METATYPE(CorvelaneVideo::SubtitleAppearance)
