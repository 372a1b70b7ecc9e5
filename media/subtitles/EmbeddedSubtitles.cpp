/*
 * Lists the subtitle streams of a probed file and extracts one of them into a track. The listing
 * works from MediaInfo alone and does not open the file. The extraction clears its outputs,
 * settles the pacing budget and leaves the reading to SubtitleExtraction, turning the failures
 * caught here into a message and a false result.
 */
#include "media/subtitles/EmbeddedSubtitles.h"

#include "media/input/NetworkPath.h"
#include "media/probe/MediaInfo.h"
#include "media/subtitles/detail/SubtitleExtraction.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace CorvelaneVideo {

namespace {

// Compared exactly with StreamInfo::codec, so the spelling must be FFmpeg's. Keep the array size
// equal to the number of names: a spare element would be empty and match an empty codec name.
constexpr std::array<std::string_view, 11> kTextCodecs = {
    "subrip", "srt", "ass", "ssa", "mov_text", "webvtt", "text", "subviewer", "subviewer1", "microdvd", "sami"};
constexpr std::array<std::string_view, 3> kBitmapCodecs = {"dvd_subtitle", "hdmv_pgs_subtitle", "dvb_subtitle"};

constexpr ExtractBudget kNetworkBudget{1200, 25165824.0, 6291456.0, 12.0};
constexpr ExtractBudget kLocalBudget{0, 0.0, 0.0, 30.0};

bool isBitmapSubtitleCodec(const std::string& codec)
{
    return std::find(kBitmapCodecs.begin(), kBitmapCodecs.end(), codec) != kBitmapCodecs.end();
}

}  // namespace

bool isTextSubtitleCodec(const std::string& codec)
{
    return std::find(kTextCodecs.begin(), kTextCodecs.end(), codec) != kTextCodecs.end();
}

std::vector<EmbeddedSubtitleTrack> embeddedSubtitleTracks(const MediaInfo& info)
{
    std::vector<EmbeddedSubtitleTrack> tracks;
    for (const StreamInfo& stream : info.streams) {
        if (stream.kind != StreamKind::Subtitle)
            continue;
        EmbeddedSubtitleTrack track;
        track.streamIndex = stream.index;
        track.codec = stream.codec;
        track.language = stream.language;
        track.title = stream.title;
        // Streams of other codecs are still listed, but marked as unsupported.
        track.supported = isTextSubtitleCodec(stream.codec) || isBitmapSubtitleCodec(stream.codec);
        track.forced = stream.forced;
        track.hearingImpaired = stream.hearingImpaired;
        tracks.push_back(std::move(track));
    }
    return tracks;
}

bool extractEmbeddedSubtitles(const std::filesystem::path& path, int streamIndex, double position,
                              SubtitleTrackData& out, std::string& error, const std::atomic<bool>* cancel,
                              const ExtractProgress& progress, const ExtractBudget* budget)
{
    out.clear();
    error.clear();
    // A caller's budget replaces the default as a whole; the fields are not merged.
    const ExtractBudget chosen = budget ? *budget : (isNetworkPath(path) ? kNetworkBudget : kLocalBudget);
    // Memory runs out on this loader thread, not in the process: the extraction ends with a
    // message and the player goes on.
    try {
        detail::SubtitleExtraction extraction(path, streamIndex, out, cancel, progress, chosen);
        // The inner try keeps the extraction object alive in its handlers, so that keepWhatWasRead
        // can still be called on it. The outer handlers run after it is gone; they cover a
        // constructor that fails, an ExtractionFailure from run, and memory running out again
        // inside an inner handler.
        try {
            extraction.run(position);
            return true;
        } catch (const detail::SubtitleMemoryExhausted& failure) {
            extraction.keepWhatWasRead();
            error = failure.what();
        } catch (const std::bad_alloc&) {
            extraction.keepWhatWasRead();
            error = detail::SubtitleMemoryExhausted().what();
        }
    } catch (const detail::ExtractionFailure& failure) {
        error = failure.what();
    } catch (const std::bad_alloc&) {
        error = detail::SubtitleMemoryExhausted().what();
    }
    // Reached after each handled failure, including those where keepWhatWasRead was called, so OUT
    // need not be empty when the result is false.
    return false;
}

}  // namespace CorvelaneVideo
