// A new library item made from a probed file, as the play history and the folder scan store
// it. Pure functions, any thread.
#pragma once

#include "library/database/LibraryItem.h"
#include "media/probe/MediaInfo.h"

#include <filesystem>

namespace CorvelaneVideo {

// The first stream of the video kind, or null.
const StreamInfo* firstVideoStream(const MediaInfo& info);

// Path (library form), title, size, mtime, duration and the first video stream's picture size
// and codec; added 0 (the database stamps it); all else default.
LibraryItem itemFromMedia(const std::filesystem::path& file, std::int64_t size, std::int64_t mtime,
                          const MediaInfo& info, const StreamInfo& video);

}  // namespace CorvelaneVideo
