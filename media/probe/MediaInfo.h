// What the probe learns of one media file: container, sizes, streams and chapters. Plain
// copyable values; callers keep, copy and hand them across threads freely.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace CorvelaneVideo {

enum class StreamKind : std::int32_t {
    Video = 0,
    Audio = 1,
    Subtitle = 2,
    Other = 3,  // data, attachments, cover art
};

struct StreamInfo {
    std::int32_t index = 0;  // place in the file's stream list, as decoders are given it
    StreamKind kind = StreamKind::Video;
    std::string codec;
    std::string language;  // metadata "language", as the file stores it
    std::string title;
    std::int32_t width = 0;   // coded size, video and cover art
    std::int32_t height = 0;
    double frameRate = 0.0;
    std::int32_t channels = 0;    // audio
    std::int32_t sampleRate = 0;  // audio, Hz
    std::int64_t bitRate = 0;     // bits per second, 0 when unknown
    bool isDefault = false;
    bool forced = false;
    bool hearingImpaired = false;
    double startOffset = 0.0;  // seconds after the container's start, never below 0
    std::string profile;
    std::string pixelFormat;
    std::int32_t bitDepth = 0;
    std::string colourSpace;
    std::string colourPrimaries;
    std::string colourTransfer;
    std::string colourRange;
    std::string hdrKind;  // "HDR10", "HLG", "Dolby Vision P.C" or empty
    std::int32_t maxCll = 0;   // cd/m²
    std::int32_t maxFall = 0;  // cd/m²
    double masteringPeak = 0.0;  // cd/m²
    std::int32_t doviProfile = 0;
    double sampleAspect = 1.0;
};

struct ChapterInfo {
    double start = 0.0;  // seconds
    double end = 0.0;
    std::string title;
};

struct MediaInfo {
    std::string container;  // demuxer short name(s)
    double duration = 0.0;  // seconds, 0 when unknown
    std::int64_t fileSize = 0;
    std::int64_t bitRate = 0;
    std::vector<StreamInfo> streams;
    std::vector<ChapterInfo> chapters;
    std::string error;  // empty on success; UTF-8 message otherwise
};

}  // namespace CorvelaneVideo
