// The public description of one subtitle track of the open file: a plain value the window copies
// into its menus, its details and the remembered choice.
#pragma once

#include <cstdint>
#include <string>

namespace CorvelaneVideo {

struct SubtitleTrackInfo {
    // A track inside the file: its stream index; a file of its own: 1000 or more.
    std::int32_t id = -1;
    bool external = false;
    bool usable = true;
    std::string codec;     // UTF-8; a file: its extension as written, or "vobsub"
    std::string language;  // UTF-8; a file: the part of its stem after the last '.'
    std::string title;     // UTF-8; a file: its file name
    bool forced = false;
    bool sdh = false;
    std::u16string path;  // a file's path; empty inside the file
};

// First id of the tracks that are files of their own.
inline constexpr std::int32_t firstSubtitleFileId = 1000;

}  // namespace CorvelaneVideo
