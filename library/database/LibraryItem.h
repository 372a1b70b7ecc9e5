// One row of the library's items table in memory: a plain copyable value. mtime is the file's
// last-write time in whole seconds since 1601-01-01 UTC; added and last_played are Unix seconds.
#pragma once

#include <cstdint>
#include <string>

namespace CorvelaneVideo {

struct LibraryItem {
    std::int64_t id = 0;
    std::string path;   // the library path (UTF-8)
    std::string title;  // UTF-8
    std::int64_t size = 0;  // bytes; -1 when unreadable
    std::int64_t mtime = 0;
    std::int64_t added = 0;
    std::int64_t last_played = 0;  // 0 = never played
    double duration = 0.0;
    double last_position = 0.0;  // resume position; 0 = from the start
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int32_t play_count = 0;
    std::string vcodec;
    std::int32_t audio_stream = -1;    // -1 = the default stream
    std::int32_t subtitle_track = -2;  // -2 = automatic choice
    bool has_thumb = false;
    bool favorite = false;
};

// The "in progress" rule of the library's lists and of resuming: started past the first 5 s and
// not yet at 95 % of a known duration (all strict).
inline bool isInProgress(double duration, double lastPosition)
{
    return duration > 0.0 && lastPosition > 5.0 && lastPosition < 0.95 * duration;
}

}  // namespace CorvelaneVideo
