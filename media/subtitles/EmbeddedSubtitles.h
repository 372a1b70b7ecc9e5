// Subtitle streams inside a media file (and VobSub index files): which can be shown, and their
// extraction into a SubtitleTrackData. extractEmbeddedSubtitles runs on the calling (loader)
// thread from start to finish with FFmpeg contexts of its own; it shares only the cancel flag
// (read) and the progress callback, which it calls on that same thread.
#pragma once

#include "media/subtitles/SubtitleTrack.h"

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace CorvelaneVideo {

struct MediaInfo;

struct EmbeddedSubtitleTrack {
    std::int32_t streamIndex = 0;
    std::string codec;
    std::string language;
    std::string title;
    bool supported = false;
    bool forced = false;
    bool hearingImpaired = false;
};

// The pacing of one extraction. Without one, network paths wait 1.2 s, read 24 MiB and then
// 6 MiB/s, from 12 s before the position; other paths start at once, unpaced, 30 s before.
struct ExtractBudget {
    std::int32_t startDelayMs = 0;
    double burstBytes = 0.0;
    double bytesPerSecond = 0.0;  // 0: no pacing
    double leadInSeconds = 30.0;
};

// Called on the extracting thread with the track so far (valid only during the call), the span
// of the timeline read completely so far [from, to], and complete true only for the final call.
using ExtractProgress = std::function<void(const SubtitleTrackData& track, double from, double to, bool complete)>;

// True for the text codecs FFmpeg decodes into ASS events.
bool isTextSubtitleCodec(const std::string& codec);

// One entry per subtitle stream, in stream order.
std::vector<EmbeddedSubtitleTrack> embeddedSubtitleTracks(const MediaInfo& info);

// Reads subtitle stream STREAMINDEX of PATH into OUT, the part around POSITION (seconds) first.
// CANCEL and BUDGET may be null, PROGRESS empty. False with ERROR set on failure.
bool extractEmbeddedSubtitles(const std::filesystem::path& path, int streamIndex, double position,
                              SubtitleTrackData& out, std::string& error, const std::atomic<bool>* cancel,
                              const ExtractProgress& progress, const ExtractBudget* budget);

}  // namespace CorvelaneVideo
