// One extraction of an embedded subtitle stream: its FFmpeg input, decoder and packet, the track
// being filled and the bookkeeping of its passes. Lives on the calling thread for one call of
// extractEmbeddedSubtitles and frees its FFmpeg contexts on every way out. The track is kept
// sorted at each publication and handed to the callback itself, so its pictures exist once.
#pragma once

#include "media/subtitles/EmbeddedSubtitles.h"
#include "media/subtitles/detail/BitmapCues.h"

#include <chrono>
#include <cstdint>
#include <stdexcept>
#include <unordered_map>

struct AVFormatContext;
struct AVCodecContext;
struct AVPacket;

namespace CorvelaneVideo::detail {

// Ends an extraction from deep inside it with the message for the user.
struct ExtractionFailure : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The track's bitmaps would pass their memory bound: the cues read so far stay.
struct SubtitleMemoryExhausted : ExtractionFailure {
    SubtitleMemoryExhausted() : ExtractionFailure("Not enough memory for these subtitles.") {}
};

class SubtitleExtraction {
public:
    SubtitleExtraction(const std::filesystem::path& path, int streamIndex, SubtitleTrackData& out,
                       const std::atomic<bool>* cancel, const ExtractProgress& progress, ExtractBudget budget);
    ~SubtitleExtraction();
    SubtitleExtraction(const SubtitleExtraction&) = delete;
    SubtitleExtraction& operator=(const SubtitleExtraction&) = delete;

    // The whole extraction around POSITION; throws ExtractionFailure.
    void run(double position);

    void decodeSubtitlePacket(AVPacket& packet, double packetTime);
    void publishPartialTrack(double from, double to);
    bool seekSubtitleStream(double seconds);

    // After a memory failure: the cues read so far, sorted and with their ends settled.
    void keepWhatWasRead();

private:
    using Clock = std::chrono::steady_clock;

    void throwIfCancelled() const;
    void waitStartDelay() const;
    void openInput();
    void closeInput();
    void checkStream();
    void takePlayResolution();
    void openDecoder();
    void takeDecoderHeader();
    // Reads to the end of the file (pass 1) or up to the start (pass 2).
    void readPass(bool secondPass);
    void pace();
    bool rewindToBeginning();
    // A cue's end as read, which later events may still cut.
    struct ReadEnd {
        CueEnd kind;
        double end = 0.0;
    };

    void appendCue(SubtitleCue cue, CueEnd kind);
    void adoptDecoderSize();
    void sortNewCues();
    void settleBitmapEnds();
    void settleEnds();
    void finish(bool complete);

    std::filesystem::path original_;
    std::string path_;
    int streamIndex_ = 0;
    SubtitleTrackData& out_;
    const std::atomic<bool>* cancel_ = nullptr;
    const ExtractProgress& progress_;
    ExtractBudget budget_;

    AVFormatContext* format_ = nullptr;
    AVCodecContext* decoder_ = nullptr;
    AVPacket* packet_ = nullptr;
    bool ownCanvas_ = false;
    bool ownPlayResolution_ = false;
    bool assStyled_ = false;  // the stream's events keep their own colours
    double timeBase_ = 0.0;
    double offset_ = 0.0;

    double start_ = 0.0;
    double windowStart_ = 0.0;
    double windowEnd_ = 0.0;
    std::vector<ReadEnd> ends_;  // beside out_.cues, in their order
    std::size_t sortedCues_ = 0;  // out_.cues before this are in their final order
    EventStarts events_;
    // The first style of each name in the decoder's header, for the ASS events.
    std::unordered_map<std::string, std::int32_t> styleIndex_;
    std::int64_t pixelBytes_ = 0;
    double bytesRead_ = 0.0;
    Clock::time_point paceStart_;
    Clock::time_point lastPublication_;
    std::size_t cuesAtPublication_ = 0;
};

}  // namespace CorvelaneVideo::detail
