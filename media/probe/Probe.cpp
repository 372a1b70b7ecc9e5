/*
 * Opens a file as a local FFmpeg input, gathers container, chapter and stream details into a
 * MediaInfo, and closes the input when its owning pointer goes out of scope. A failed open or
 * stream analysis returns early with just the error text filled in.
 */
#include "media/probe/Probe.h"

#include "media/probe/FfmpegError.h"
#include "media/probe/NetworkBlockSize.h"
#include "media/probe/detail/FirstFrameLightLevels.h"
#include "media/probe/detail/StreamDescription.h"
#include "platform/files/FileInfo.h"
#include "platform/text/Paths.h"

#include <memory>
#include <system_error>

extern "C" {
#include <libavformat/avformat.h>
}

namespace CorvelaneVideo {

namespace {

// avformat_close_input nulls the pointer it is given; here that is only the parameter's copy.
struct InputCloser {
    void operator()(AVFormatContext* context) const { avformat_close_input(&context); }
};
using InputPtr = std::unique_ptr<AVFormatContext, InputCloser>;

std::vector<ChapterInfo> chaptersOf(const AVFormatContext& container)
{
    std::vector<ChapterInfo> chapters;
    for (unsigned i = 0; i < container.nb_chapters; ++i) {
        const AVChapter* chapter = container.chapters[i];
        if (!chapter)
            continue;
        // Chapter times count in units of the chapter's own time base: a start of 90000 at 1/1000
        // is 90 seconds.
        const double unit = static_cast<double>(chapter->time_base.num) / chapter->time_base.den;
        ChapterInfo info;
        info.start = static_cast<double>(chapter->start) * unit;
        info.end = static_cast<double>(chapter->end) * unit;
        const AVDictionaryEntry* title = av_dict_get(chapter->metadata, "title", nullptr, 0);
        if (title && title->value)
            info.title = title->value;
        // Chapters that begin before zero are left out of the list.
        if (info.start >= 0.0)
            chapters.push_back(std::move(info));
    }
    return chapters;
}

// Only FFmpeg's local file protocol may open the name, so a URL is refused at open.
InputPtr openContainer(const std::filesystem::path& path, MediaInfo& info)
{
    AVDictionary* options = nullptr;
    av_dict_set(&options, "protocol_whitelist", "file", 0);
    applyNetworkBlockSize(&options, path);
    AVFormatContext* context = nullptr;
    const int result = avformat_open_input(&context, platform::pathToUtf8(path).c_str(), nullptr, &options);
    // avformat_open_input leaves the options it did not use in the dictionary, so it is freed on
    // success and failure alike.
    av_dict_free(&options);
    // On failure avformat_open_input has already freed the context, so there is nothing to close.
    if (result < 0) {
        info.error = "The file could not be opened: " + ffmpegErrorText(result);
        return nullptr;
    }
    return InputPtr(context);
}

}  // namespace

MediaInfo probeMedia(const std::filesystem::path& path, bool readLightLevels)
{
    MediaInfo info;
    InputPtr container = openContainer(path, info);
    if (!container)
        return info;
    const int result = avformat_find_stream_info(container.get(), nullptr);
    if (result < 0) {
        info.error = "The file could not be read: " + ffmpegErrorText(result);
        return info;
    }
    if (container->iformat && container->iformat->name)
        info.container = container->iformat->name;
    info.chapters = chaptersOf(*container);
    // FFmpeg counts this in microseconds, so 5000000 becomes 5.0; its marker for an unknown
    // duration is negative and becomes 0.
    info.duration = container->duration > 0 ? static_cast<double>(container->duration) / AV_TIME_BASE : 0.0;
    info.bitRate = container->bit_rate;
    std::error_code sizeError;
    info.fileSize = platform::fileSizeOf(path, sizeError);
    for (unsigned i = 0; i < container->nb_streams; ++i)
        info.streams.push_back(detail::describeStream(*container, *container->streams[i]));
    // Has to follow the loop above, because it picks streams by their described fields, and comes
    // last because decoding consumes packets from the container.
    if (readLightLevels)
        detail::readFirstFrameLightLevels(*container, info.streams);
    return info;
}

}  // namespace CorvelaneVideo
