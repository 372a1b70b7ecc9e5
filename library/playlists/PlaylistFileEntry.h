// One entry of an exported M3U8 file: a plain value.
#pragma once

#include <string>

namespace CorvelaneVideo {

struct PlaylistFileEntry {
    std::string path;   // UTF-8
    std::string title;  // UTF-8
    double duration = 0.0;  // seconds; 0 or less: none
};

}  // namespace CorvelaneVideo
