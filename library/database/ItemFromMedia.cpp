/*
 * Turns a probed file into a library item in two steps: the caller looks for a video stream, then
 * passes it by reference to itemFromMedia, so a file without one has to be turned away in between.
 */
#include "library/database/ItemFromMedia.h"

#include "library/database/LibraryPath.h"
#include "library/database/LibraryText.h"

namespace CorvelaneVideo {

// The result points into info.streams, so it holds only while INFO lives and its list is
// unchanged.
const StreamInfo* firstVideoStream(const MediaInfo& info)
{
    for (const StreamInfo& stream : info.streams) {
        if (stream.kind == StreamKind::Video)
            return &stream;
    }
    return nullptr;
}

LibraryItem itemFromMedia(const std::filesystem::path& file, std::int64_t size, std::int64_t mtime,
                          const MediaInfo& info, const StreamInfo& video)
{
    LibraryItem item;
    item.path = libraryPath(file);
    item.title = titleFromFileName(file);
    item.size = size;
    item.mtime = mtime;
    item.duration = info.duration;
    item.width = video.width;
    item.height = video.height;
    item.vcodec = video.codec;
    return item;
}

}  // namespace CorvelaneVideo
