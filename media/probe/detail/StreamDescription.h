// One stream of an open demuxer as a StreamInfo. Called on the probing thread only.
#pragma once

#include "media/probe/MediaInfo.h"

extern "C" {
#include <libavformat/avformat.h>
}

namespace CorvelaneVideo::detail {

StreamInfo describeStream(const AVFormatContext& container, const AVStream& stream);

}  // namespace CorvelaneVideo::detail
