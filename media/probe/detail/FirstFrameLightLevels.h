// The light-level pass of the probe: decodes up to the first frame of each HDR video stream
// that lacks its levels. Runs on the probing thread on the probe's own demuxer.
#pragma once

#include "media/probe/MediaInfo.h"

#include <vector>

extern "C" {
#include <libavformat/avformat.h>
}

namespace CorvelaneVideo::detail {

// Reads on from where CONTAINER stands (no seek back); at most 400 packets per stream.
void readFirstFrameLightLevels(AVFormatContext& container, std::vector<StreamInfo>& streams);

}  // namespace CorvelaneVideo::detail
