// Probing a media file: opens it through FFmpeg's demuxer, reads what the demuxer learns and
// closes it again. No shared state: any thread may probe, several at once.
#pragma once

#include "media/probe/MediaInfo.h"

#include <filesystem>

namespace CorvelaneVideo {

// Never throws for a bad file; failures are in MediaInfo::error. With READLIGHTLEVELS, the first
// frame of HDR video streams may be decoded to learn their light levels.
MediaInfo probeMedia(const std::filesystem::path& path, bool readLightLevels);

}  // namespace CorvelaneVideo
