/*
 * Reads one embedded subtitle stream through FFmpeg into a track, beginning near the playback
 * position. If the seek there succeeds, a first pass reads from that point to the end and a second
 * one from the beginning up to it; otherwise a single pass reads the file. Packets become cues in
 * reading order, with ends_ holding for each cue the end as read, and sorting and settling bring
 * both up to date before a publication. Cancellation, pacing and memory limits act between
 * packets, and failures leave as exceptions.
 */
#include "media/subtitles/detail/SubtitleExtraction.h"

#include "media/probe/FfmpegError.h"
#include "media/probe/NetworkBlockSize.h"
#include "media/subtitles/SubtitleParser.h"
#include "media/subtitles/TestSeam.h"
#include "platform/text/Paths.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/dict.h>
}

#include <algorithm>
#include <atomic>
#include <cfloat>
#include <limits>
#include <numeric>
#include <thread>
#include <unordered_map>

namespace CorvelaneVideo {

namespace {

// Atomic, since a test may set it on one thread while an extraction reads it on another.
std::atomic<std::int64_t> gPixelByteLimit{kSubtitlePixelByteLimit};

}  // namespace

void setSubtitlePixelByteLimitForTests(std::int64_t bytes)
{
    gPixelByteLimit = bytes;
}

std::int64_t subtitlePixelByteLimit()
{
    return gPixelByteLimit;
}

}  // namespace CorvelaneVideo

namespace CorvelaneVideo::detail {

namespace {

constexpr auto kStartDelayStep = std::chrono::milliseconds(20);
constexpr auto kPacingStep = std::chrono::milliseconds(10);
// Either condition is enough for a publication: this much time passed, or kPublicationCues new
// cues.
constexpr auto kPublicationInterval = std::chrono::milliseconds(400);
constexpr std::size_t kPublicationCues = 8;
constexpr double kMinimumSeekStart = 0.5;

// PGS and DVD pictures (VobSub among them) are placed on a canvas whose size the stream states;
// the others are placed on the video.
bool hasOwnCanvas(AVCodecID id)
{
    return id == AV_CODEC_ID_DVD_SUBTITLE || id == AV_CODEC_ID_HDMV_PGS_SUBTITLE;
}

// FFmpeg hands every text codec's cues over as ASS events; only the ASS and SSA streams' own
// styles are the author's. The others (SubRip, WebVTT, mov_text, ...) are plain text with the
// decoder's default style, so the user's colour applies to them as to the same file read beside
// the video.
bool carriesAssStyles(AVCodecID id)
{
    return id == AV_CODEC_ID_ASS || id == AV_CODEC_ID_SSA;
}

bool isCoverArt(const AVStream& stream)
{
    return (stream.disposition & AV_DISPOSITION_ATTACHED_PIC) != 0;
}

// An ASS event line: ReadOrder, Layer, Style, Name, MarginL, MarginR, MarginV, Effect, Text.
bool assEventToCue(const char* line, const std::unordered_map<std::string, std::int32_t>& styles, bool assStyled,
                   SubtitleCue& cue)
{
    std::string_view event(line);
    std::size_t textStart = 0;
    std::string_view style;
    // The eight commas are counted from the left, so those in the dialogue survive:
    // "0,0,Default,,0,0,0,,Hi, you" gives the style "Default" and the text "Hi, you". A line with
    // fewer is refused.
    for (int comma = 0; comma < 8; ++comma) {
        std::size_t at = event.find(',', textStart);
        if (at == std::string_view::npos)
            return false;
        if (comma == 2)
            style = event.substr(textStart, at - textStart);
        textStart = at + 1;
    }
    std::string_view text = event.substr(textStart);
    while (!text.empty() && (text.back() == '\r' || text.back() == '\n'))
        text.remove_suffix(1);
    cue.text = std::string(text);
    auto found = styles.find(std::string(style));
    // An unknown style name falls back to style 0, which takeDecoderHeader makes sure exists.
    cue.styleIndex = found == styles.end() ? 0 : found->second;
    cue.assStyled = assStyled;
    return true;
}

}  // namespace

SubtitleExtraction::SubtitleExtraction(const std::filesystem::path& path, int streamIndex, SubtitleTrackData& out,
                                       const std::atomic<bool>* cancel, const ExtractProgress& progress,
                                       ExtractBudget budget)
    : original_(path),
      streamIndex_(streamIndex),
      out_(out),
      cancel_(cancel),
      progress_(progress),
      budget_(budget)
{
    // FFmpeg reads a relative name with a colon as a protocol; give it the whole path.
    std::error_code ec;
    std::filesystem::path whole = path.is_absolute() ? path : std::filesystem::absolute(path, ec);
    // When the absolute path cannot be formed, the path is used as it was given.
    path_ = platform::pathToUtf8(ec ? path : whole);
}

// run may have thrown at any stage. These FFmpeg calls accept a null pointer, and freeing the
// packet also releases data it still holds.
SubtitleExtraction::~SubtitleExtraction()
{
    av_packet_free(&packet_);
    avcodec_free_context(&decoder_);
    closeInput();
}

// Leaves by exception, so the waits, pacing and read loop need no result to pass on.
void SubtitleExtraction::throwIfCancelled() const
{
    if (cancel_ && cancel_->load())
        throw ExtractionFailure("Cancelled");
}

void SubtitleExtraction::waitStartDelay() const
{
    if (budget_.startDelayMs <= 0)
        return;
    const auto until = Clock::now() + std::chrono::milliseconds(budget_.startDelayMs);
    while (Clock::now() < until) {
        throwIfCancelled();
        // Sleeps in short steps so that a cancellation is noticed soon; the last step is cut to
        // the time that remains.
        std::this_thread::sleep_for(std::min<Clock::duration>(kStartDelayStep, until - Clock::now()));
    }
}

void SubtitleExtraction::openInput()
{
    AVDictionary* options = nullptr;
    // FFmpeg may open local files only, also for names it finds inside the file.
    av_dict_set(&options, "protocol_whitelist", "file", 0);
    applyNetworkBlockSize(&options, original_);
    int result = avformat_open_input(&format_, path_.c_str(), nullptr, &options);
    // FFmpeg leaves the options it did not use in the dictionary, so it is freed on success and
    // failure alike.
    av_dict_free(&options);
    if (result < 0)
        throw ExtractionFailure("The file could not be opened: " + ffmpegErrorText(result));
    result = avformat_find_stream_info(format_, nullptr);
    // The input stays open here; the destructor closes it, or rewindToBeginning when it was
    // reopening.
    if (result < 0)
        throw ExtractionFailure("The file could not be read: " + ffmpegErrorText(result));
}

void SubtitleExtraction::closeInput()
{
    // Also sets format_ to null, which readPass tests before reading.
    avformat_close_input(&format_);
}

void SubtitleExtraction::checkStream()
{
    // The range test has to come first, as the index is used right after it.
    if (streamIndex_ < 0 || static_cast<unsigned>(streamIndex_) >= format_->nb_streams
        || format_->streams[streamIndex_]->codecpar->codec_type != AVMEDIA_TYPE_SUBTITLE)
        throw ExtractionFailure("This is not a subtitle stream.");
}

// Bitmap positions are pixels of the picture the subtitles were made for: the subtitle stream's
// own size when it has one (PGS, DVD, VobSub), else the video's.
void SubtitleExtraction::takePlayResolution()
{
    const AVCodecParameters* own = format_->streams[streamIndex_]->codecpar;
    if (ownCanvas_ && own->width > 0 && own->height > 0) {
        out_.playResX = own->width;
        out_.playResY = own->height;
        // From here on adoptDecoderSize leaves the size alone.
        ownPlayResolution_ = true;
        return;
    }
    // Also serves a stream with its own canvas whose size is not yet known; adoptDecoderSize
    // replaces the video's size once the decoder has one.
    for (unsigned i = 0; i < format_->nb_streams; ++i) {
        const AVCodecParameters* par = format_->streams[i]->codecpar;
        if (par->codec_type == AVMEDIA_TYPE_VIDEO && par->width > 0 && par->height > 0) {
            out_.playResX = par->width;
            out_.playResY = par->height;
            return;
        }
    }
}

void SubtitleExtraction::openDecoder()
{
    const AVStream* stream = format_->streams[streamIndex_];
    const AVCodec* codec = avcodec_find_decoder(stream->codecpar->codec_id);
    if (!codec)
        throw ExtractionFailure("No decoder for these subtitles.");
    decoder_ = avcodec_alloc_context3(codec);
    if (!decoder_)
        throw std::bad_alloc();
    int result = avcodec_parameters_to_context(decoder_, stream->codecpar);
    if (result >= 0) {
        // Tells the decoder the unit of the packets' times; it has to be set before the decoder is
        // opened.
        decoder_->pkt_timebase = stream->time_base;
        result = avcodec_open2(decoder_, codec, nullptr);
    }
    // Lack of memory is kept apart from a bad stream, so that it reaches the caller as bad_alloc.
    if (result == AVERROR(ENOMEM))
        throw std::bad_alloc();
    if (result < 0)
        throw ExtractionFailure("The subtitle decoder could not be opened: " + ffmpegErrorText(result));
    adoptDecoderSize();
}

// A DVD decoder learns its size from the VobSub index, a PGS decoder from its first picture.
void SubtitleExtraction::adoptDecoderSize()
{
    if (!ownCanvas_ || ownPlayResolution_ || decoder_->width <= 0 || decoder_->height <= 0)
        return;
    out_.playResX = decoder_->width;
    out_.playResY = decoder_->height;
    ownPlayResolution_ = true;
}

// Must follow openDecoder, since the decoder provides the header, and precede the first packet,
// since events name their styles through styleIndex_.
void SubtitleExtraction::takeDecoderHeader()
{
    if (decoder_->subtitle_header && decoder_->subtitle_header_size > 0) {
        SubtitleTrackData header;
        // The result is ignored: it is false for a header with no events, yet the styles and
        // resolution have been read.
        parseSubtitleText(std::string(reinterpret_cast<const char*>(decoder_->subtitle_header),
                                      static_cast<std::size_t>(decoder_->subtitle_header_size)),
                          header);
        out_.styles = std::move(header.styles);
        // The script's resolution replaces the one taken from the streams, because positions in
        // its events are given in that space.
        out_.playResX = header.playResX;
        out_.playResY = header.playResY;
    }
    if (out_.styles.empty())
        out_.styles.push_back(defaultSubtitleStyle());
    for (std::size_t i = 0; i < out_.styles.size(); ++i)
        styleIndex_.emplace(out_.styles[i].name, static_cast<std::int32_t>(i));
}

bool SubtitleExtraction::seekSubtitleStream(double seconds)
{
    int seekStream = streamIndex_;
    for (unsigned i = 0; i < format_->nb_streams; ++i) {
        const AVStream* stream = format_->streams[i];
        // Seeks by the first real video stream, whose key frames give the demuxer its entry
        // points. A cover picture is also a video stream but has no timeline to seek in.
        if (stream->codecpar->codec_type == AVMEDIA_TYPE_VIDEO && !isCoverArt(*stream)) {
            seekStream = static_cast<int>(i);
            break;
        }
    }
    // Positions here count from the file's start time. For 60 s, an offset of 1.5 s and a time
    // base of 1/90000 the target is 61.5 s, or 5535000 ticks.
    const double target = std::max(seconds, 0.0) + offset_;
    const auto targetUs = static_cast<std::int64_t>(target * AV_TIME_BASE);
    const std::int64_t ts = av_rescale_q(targetUs, AV_TIME_BASE_Q, format_->streams[seekStream]->time_base);
    // Backward lands at or before the target, so packets earlier than it may be read. The decoder
    // is not touched; callers flush it after a successful seek.
    return av_seek_frame(format_, seekStream, ts, AVSEEK_FLAG_BACKWARD) >= 0;
}

// VobSub refuses a frame seek to 0 when its first cue starts later; a seek over open bounds
// takes it to its first cue, and a fresh open of the file always stands at the beginning.
bool SubtitleExtraction::rewindToBeginning()
{
    bool rewound = seekSubtitleStream(0.0);
    if (!rewound) {
        const std::int64_t begin = format_->start_time == AV_NOPTS_VALUE ? 0 : format_->start_time;
        rewound = avformat_seek_file(format_, -1, std::numeric_limits<std::int64_t>::min(), begin,
                                     std::numeric_limits<std::int64_t>::max(), 0) >= 0;
    }
    if (!rewound) {
        // Reopening frees the old format context, so pointers to its streams are invalid
        // afterwards. The decoder is a separate object and lives on.
        closeInput();
        try {
            openInput();
            checkStream();
            rewound = true;
        } catch (const ExtractionFailure&) {
            // Leaves no input behind; the caller gets false and ends the track as incomplete.
            closeInput();
        }
    }
    if (rewound)
        avcodec_flush_buffers(decoder_);
    return rewound;
}

// Holds reading back to the budgeted rate after a free burst. With 1000000 bytes per second, a
// burst of 4000000 and 6000000 read, it waits until 2 s have passed since paceStart_. A rate of 0
// or less means no limit.
void SubtitleExtraction::pace()
{
    if (budget_.bytesPerSecond <= 0.0)
        return;
    for (;;) {
        const double ahead = bytesRead_ - budget_.burstBytes;
        const double elapsed = std::chrono::duration<double>(Clock::now() - paceStart_).count();
        if (ahead <= 0.0 || ahead / budget_.bytesPerSecond <= elapsed)
            return;
        throwIfCancelled();
        std::this_thread::sleep_for(kPacingStep);
    }
}

void SubtitleExtraction::readPass(bool secondPass)
{
    while (format_) {
        // The end of the file and a read error both end the pass; the cues read so far stay.
        if (av_read_frame(format_, packet_) < 0)
            return;
        throwIfCancelled();
        // Counts packets of other streams too, since they cost the same reading.
        bytesRead_ += packet_->size;
        pace();
        const bool ours = packet_->stream_index == streamIndex_ && packet_->pts != AV_NOPTS_VALUE;
        if (ours) {
            const double t = static_cast<double>(packet_->pts) * timeBase_ - offset_;
            // The first pass covered the rest. It may have begun before start_, so some cues are
            // read twice; removeDuplicateCues drops the repeats at the end.
            if (secondPass && t >= start_) {
                av_packet_unref(packet_);
                return;
            }
            decodeSubtitlePacket(*packet_, t);
            if (!secondPass)
                windowEnd_ = std::max(t, windowEnd_);
            publishPartialTrack(secondPass ? 0.0 : windowStart_, windowEnd_);
        }
        av_packet_unref(packet_);
    }
}

// A text cue's end is settled as it is read; a bitmap cue's waits for the events after it.
void SubtitleExtraction::appendCue(SubtitleCue cue, CueEnd kind)
{
    const double end = cue.end;
    cue.end = settledEnd(cue.start, end, kind, events_);
    // The end as read is kept because cue.end now holds the settled value, and later settlings
    // have to begin again from the original.
    ends_.push_back({kind, end});
    try {
        out_.cues.push_back(std::move(cue));
    } catch (const std::bad_alloc&) {
        ends_.pop_back();  // the two stay side by side for what is kept of the track
        throw;
    }
}

void SubtitleExtraction::decodeSubtitlePacket(AVPacket& packet, double packetTime)
{
    AVSubtitle subtitle{};
    int got = 0;
    const int result = avcodec_decode_subtitle2(decoder_, &subtitle, &got, &packet);
    if (result == AVERROR(ENOMEM))
        throw std::bad_alloc();
    // A packet that cannot be decoded is skipped and the pass goes on.
    if (result < 0 || !got)
        return;
    // Frees the decoded subtitle on each way out, exceptions included.
    struct Release {
        AVSubtitle& s;
        ~Release() { avsubtitle_free(&s); }
    } release{subtitle};
    adoptDecoderSize();

    // The display times are milliseconds relative to the packet's time.
    const double start = packetTime + subtitle.start_display_time / 1000.0;
    CueEnd kind;
    double end = start;
    // The packet's duration has precedence over the decoder's display time. With a time base of
    // 1/90000 and no offset, pts 90000 and duration 180000 end at 3 s.
    if (packet.duration > 0) {
        end = static_cast<double>(packet.pts + packet.duration) * timeBase_ - offset_;
    } else if (subtitle.end_display_time != 0 && subtitle.end_display_time != UINT32_MAX) {
        end = start + subtitle.end_display_time / 1000.0;
    } else {
        // No end given (PGS says so with the largest value): until the next event, or 3 s.
        kind.open = true;
        end = start + kOpenCueSeconds;
    }
    end = std::max(end, start);
    // Recorded before the rectangles are looked at, so that an event with none still ends the
    // picture before it.
    events_.add(start);

    for (unsigned i = 0; i < subtitle.num_rects; ++i) {
        const AVSubtitleRect& rect = *subtitle.rects[i];
        SubtitleCue cue;
        cue.start = start;
        cue.end = end;
        // A copy per rectangle, so that marking one as a bitmap does not affect the next.
        CueEnd cueEnd = kind;
        if (rect.type == SUBTITLE_ASS && rect.ass) {
            if (!assEventToCue(rect.ass, styleIndex_, assStyled_, cue))
                continue;
        } else if (rect.type == SUBTITLE_TEXT && rect.text) {
            cue.text = rect.text;
        } else if (rect.type == SUBTITLE_BITMAP) {
            const std::int64_t bytes = bitmapRectPixels(rect) * static_cast<std::int64_t>(sizeof(std::uint32_t));
            if (bytes == 0)
                continue;
            // Tested before the pixels are allocated. The sum covers the whole extraction,
            // including cues read twice.
            if (pixelBytes_ + bytes > subtitlePixelByteLimit())
                throw SubtitleMemoryExhausted();
            // The result needs no check, as bitmapRectPixels has already accepted this rectangle.
            bitmapRectToCue(rect, cue);
            pixelBytes_ += bytes;
            cueEnd.bitmap = true;
        } else {
            continue;
        }
        if (!cue.text.empty() || cue.isBitmap())
            appendCue(std::move(cue), cueEnd);
    }
}

// The cues read since the last sort go to their places among the sorted ones: by start, ties
// in the order read, as a stable sort of all cues in reading order would put them. Only the
// sorted cues after the earliest new start move.
void SubtitleExtraction::sortNewCues()
{
    std::vector<SubtitleCue>& cues = out_.cues;
    const std::size_t count = cues.size();
    // Cues before sortedCues_ are in order; with nothing after them there is no work.
    if (sortedCues_ >= count)
        return;
    std::vector<std::size_t> fresh(count - sortedCues_);
    // Sorts indices rather than cues, so that cues and ends_ can be moved by the same order.
    std::iota(fresh.begin(), fresh.end(), sortedCues_);
    std::stable_sort(fresh.begin(), fresh.end(),
                     [&](std::size_t a, std::size_t b) { return cues[a].start < cues[b].start; });
    const auto sortedEnd = cues.begin() + static_cast<std::ptrdiff_t>(sortedCues_);
    // The search gives the first sorted cue starting later than the earliest new one. With starts
    // 1, 4, 9 sorted and 6, 2 new, cue 1 stays and the rest is merged as 2, 4, 6, 9.
    const auto firstMoved = std::upper_bound(cues.begin(), sortedEnd, cues[fresh.front()].start,
                                             [](double start, const SubtitleCue& cue) { return start < cue.start; });
    const auto from = static_cast<std::size_t>(firstMoved - cues.begin());
    // Usual when reading forward: the new cues follow the sorted ones in order, and nothing moves.
    const bool inPlace = from == sortedCues_ && std::is_sorted(fresh.begin(), fresh.end());
    if (!inPlace) {
        std::vector<SubtitleCue> merged;
        std::vector<ReadEnd> mergedEnds;
        // Both reservations precede the first move, so running out of memory leaves cues and ends_
        // as they were.
        merged.reserve(count - from);
        mergedEnds.reserve(count - from);
        auto take = [&](std::size_t i) {
            merged.push_back(std::move(cues[i]));
            mergedEnds.push_back(ends_[i]);
        };
        std::size_t old = from;
        auto next = fresh.begin();
        while (old < sortedCues_ || next != fresh.end()) {
            // Strictly less: at equal starts the cue read earlier goes first.
            if (next != fresh.end() && (old == sortedCues_ || cues[*next].start < cues[old].start))
                take(*next++);
            else
                take(old++);
        }
        std::move(merged.begin(), merged.end(), cues.begin() + static_cast<std::ptrdiff_t>(from));
        std::copy(mergedEnds.begin(), mergedEnds.end(), ends_.begin() + static_cast<std::ptrdiff_t>(from));
    }
    sortedCues_ = count;
}

// Bitmap ends against every event read so far; the track's largest duration with them.
void SubtitleExtraction::settleBitmapEnds()
{
    out_.maxCueDuration = 0.0;
    for (std::size_t i = 0; i < out_.cues.size(); ++i) {
        SubtitleCue& cue = out_.cues[i];
        // Starts from the end as read, because an event found since may cut a picture shorter or
        // give an open one its end. Text cues were settled in appendCue.
        if (ends_[i].kind.bitmap)
            cue.end = settledEnd(cue.start, ends_[i].end, ends_[i].kind, events_);
        out_.maxCueDuration = std::max(out_.maxCueDuration, cue.end - cue.start);
    }
}

void SubtitleExtraction::publishPartialTrack(double from, double to)
{
    if (!progress_)
        return;
    const auto now = Clock::now();
    const std::size_t added = out_.cues.size() - cuesAtPublication_;
    if (now - lastPublication_ < kPublicationInterval && added < kPublicationCues)
        return;
    lastPublication_ = now;
    cuesAtPublication_ = out_.cues.size();
    // Sorting has to move ends_ along before settleBitmapEnds pairs it with the cues by index.
    sortNewCues();
    settleBitmapEnds();
    progress_(out_, from, to, false);
}

// The last settling. ends_ is dropped before the duplicates go, because their removal would break
// the pairing by index. The largest duration stays right, as a removed cue has an equal one left.
void SubtitleExtraction::settleEnds()
{
    sortNewCues();
    settleBitmapEnds();
    ends_.clear();
    sortedCues_ = 0;
    removeDuplicateCues(out_.cues);
}

void SubtitleExtraction::keepWhatWasRead()
{
    try {
        settleEnds();
    } catch (const std::bad_alloc&) {
        // Too little memory even to sort: the cues stay as read.
    }
}

void SubtitleExtraction::finish(bool complete)
{
    settleEnds();
    // An incomplete track is reported from windowStart_ only, as the part before it was not fully
    // read.
    if (progress_)
        progress_(out_, complete ? 0.0 : windowStart_, DBL_MAX, complete);
}

// The order matters: the stream is checked before it is used, the decoder is open before its
// header is taken, and the styles are known before the first event is decoded.
void SubtitleExtraction::run(double position)
{
    throwIfCancelled();
    waitStartDelay();
    openInput();
    checkStream();
    const AVStream* stream = format_->streams[streamIndex_];
    ownCanvas_ = hasOwnCanvas(stream->codecpar->codec_id);
    assStyled_ = carriesAssStyles(stream->codecpar->codec_id);
    takePlayResolution();
    openDecoder();
    takeDecoderHeader();
    packet_ = av_packet_alloc();
    if (!packet_)
        throw std::bad_alloc();

    // Time base and offset are copied now, since rewindToBeginning may reopen the file and leave
    // stream dangling.
    timeBase_ = av_q2d(stream->time_base);
    offset_ = format_->start_time == AV_NOPTS_VALUE ? 0.0 : static_cast<double>(format_->start_time) / AV_TIME_BASE;
    // Starts a little early to catch cues already showing: position 100 with a lead-in of 10 gives
    // 90, position 5 gives 0 and so a single pass.
    start_ = std::max(0.0, position - budget_.leadInSeconds);
    lastPublication_ = Clock::now();
    // When the seek is refused, one pass from the current place does the whole job.
    const bool twoPasses = start_ > kMinimumSeekStart && seekSubtitleStream(start_);
    if (twoPasses)
        avcodec_flush_buffers(decoder_);
    // The clock starts after opening and seeking, so that time spent there earns no extra reading.
    paceStart_ = Clock::now();
    windowStart_ = twoPasses ? start_ : 0.0;
    windowEnd_ = windowStart_;

    readPass(false);
    bool complete = true;
    if (twoPasses) {
        complete = rewindToBeginning();
        if (complete)
            readPass(true);
    }
    finish(complete);
}

}  // namespace CorvelaneVideo::detail
