// The one in-memory form of a subtitle track, whatever its source: text cues as ASS event text,
// bitmap cues as premultiplied pixels. A track is filled by one thread and handed on only as a
// finished object or a copy; shared instances are read without locks.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace CorvelaneVideo {

// An ASS style. Colours are 0xAABBGGRR, where AA is transparency (00 opaque, FF invisible).
struct SubtitleStyle {
    std::string name;
    std::string fontName;
    double fontSize = 0.0;
    std::uint32_t primaryColour = 0;
    std::uint32_t outlineColour = 0;
    std::uint32_t backColour = 0;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    double outline = 0.0;
    double shadow = 0.0;
    std::int32_t alignment = 2;
    std::int32_t marginL = 0;
    std::int32_t marginR = 0;
    std::int32_t marginV = 0;

    bool operator==(const SubtitleStyle&) const = default;
};

// A text cue has non-empty text; a bitmap cue has width and height above 0 and width x height
// pixels (0xAARRGGBB, colour already multiplied by alpha). A cue is never both.
struct SubtitleCue {
    double start = 0.0;
    double end = 0.0;
    std::string text;
    std::int32_t styleIndex = 0;
    bool assStyled = false;
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::vector<std::uint32_t> pixels;

    bool operator==(const SubtitleCue&) const = default;
    bool isBitmap() const;
};

struct SubtitleTrackData {
    std::vector<SubtitleStyle> styles;
    std::vector<SubtitleCue> cues;
    std::int32_t playResX = 0;
    std::int32_t playResY = 0;
    double maxCueDuration = 0.0;

    // Stable sort of the cues by start alone, then recomputation of maxCueDuration.
    void sortCues();
    // Back to the empty track: no styles, no cues, no play resolution.
    void clear();
};

// "Default", Segoe UI 48, opaque white on black outline, bottom centre: the style a track gets
// when its source defines none, and the starting values of every style line read.
SubtitleStyle defaultSubtitleStyle();

// Removes repeated cues from a track sorted by start: within each group of cues with the same
// start, a cue equal to an earlier one of the group (times, text, style, position, size and
// pixels) goes. Linear in the number of cues (hashing within large groups).
void removeDuplicateCues(std::vector<SubtitleCue>& cues);

}  // namespace CorvelaneVideo
