// The one way a media file is opened for FFmpeg demuxing: network files are served through a
// read-ahead (PrefetchedInput), everything else through FFmpeg's file protocol. Called by the
// thread that then demuxes; the caller closes with closeInput once that thread stopped.
#pragma once

#include "media/input/NetworkPath.h"
#include "media/input/PrefetchedInput.h"

#include <filesystem>

struct AVDictionary;
struct AVFormatContext;

namespace CorvelaneVideo {

// 0 with *CONTEXT open (stream information not yet read), or the negative FFmpeg error code.
// OPTIONS are the caller's avformat_open_input options; network files without read-ahead get
// "blocksize" added. With the read-ahead, HOLDER owns it afterwards.
int openInput(AVFormatContext** context, const std::filesystem::path& path, AVDictionary** options,
              PrefetchedInputHolder& holder);

// Closes the format context (when there is one), then destroys the holder's input.
void closeInput(AVFormatContext** context, PrefetchedInputHolder& holder);

}  // namespace CorvelaneVideo
