/*
 * Opens a muxer's output, writes its header, and later closes or deletes the file. Opening and
 * closing test the same AVFMT_NOFILE flag, so a muxer that does without a file never has its pb
 * touched.
 */
#include "tools/common/OutputFile.h"

#include "media/probe/FfmpegError.h"
#include "platform/text/Paths.h"

extern "C" {
#include <libavformat/avformat.h>
}

#include <filesystem>

namespace CorvelaneVideo {

bool startOutputFile(AVFormatContext* output, const std::string& utf8Path,
                     std::initializer_list<const char*> faststartNames, bool& opened,
                     std::string& message)
{
    if (!(output->oformat->flags & AVFMT_NOFILE)) {
        const int result = avio_open(&output->pb, utf8Path.c_str(), AVIO_FLAG_WRITE);
        if (result < 0) {
            message = "The output file could not be created: " + ffmpegErrorText(result);
            return false;
        }
        // Set before the header is written, so that after a header failure the caller knows there
        // is a file to discard.
        opened = true;
    }
    AVDictionary* options = nullptr;
    const std::string muxer = output->oformat->name;
    for (const char* name : faststartNames) {
        if (muxer.find(name) != std::string::npos) {
            av_dict_set(&options, "movflags", "+faststart", 0);
            break;
        }
    }
    const int written = avformat_write_header(output, &options);
    // The muxer leaves options it did not use in the dictionary, so it is freed on success and
    // failure alike.
    av_dict_free(&options);
    if (written < 0) {
        message = "The output file could not be started: " + ffmpegErrorText(written);
        return false;
    }
    return true;
}

void closeOutputFile(AVFormatContext* output)
{
    // avio_closep also nulls pb, which makes a second close harmless.
    if (output && output->pb && !(output->oformat->flags & AVFMT_NOFILE))
        avio_closep(&output->pb);
}

void discardOutputFile(AVFormatContext* output, const std::wstring& path)
{
    closeOutputFile(output);
    std::error_code ignored;
    std::filesystem::remove(platform::pathFromWide(path), ignored);
}

}  // namespace CorvelaneVideo
