#include <algorithm>
#include <cstring>

#include "sound/decoder/AudioFileDecoder.h"
#include "sound/decoder/detail/DecoderImpl.h"
#include "sound/decoder/detail/Operations.h"
#include "sound/decoder/detail/Seams.h"

namespace Corvelane {
namespace {

using Impl = AudioFileDecoder::Impl;

constexpr std::uint64_t openEndedTrack = 0x3FFFFFFFFFFFFFFF;

bool isOpen(const Impl& d, std::string& error)
{
    if (d.input == nullptr || d.streamIndex < 0) {
        error = "No audio file is open.";
        return false;
    }
    if (d.passthroughLost) {
        error = d.passthroughLostError;
        return false;
    }
    return true;
}

// A fresh burst stream after a repositioning; when it cannot be had, the output still expects
// bursts, so the decoder refuses to deliver anything until it is opened again.
bool reopenPassthrough(Impl& d, std::string& error)
{
    detail::resetBuffers(d);
    detail::closeIec61937(d);
    if (detail::openIec61937(d, error))
        return true;
    d.passthrough = false;
    d.passthroughLost = true;
    if (error.empty())
        error = "The IEC 61937 audio stream could not be initialized.";
    d.passthroughLostError = error;
    return false;
}

// In a Matroska file the demuxer seeks best on the video stream's cues, when there is one.
const AVStream* seekStream(const Impl& d)
{
    if (std::strstr(d.input->iformat->name, "matroska") == nullptr)
        return d.stream();
    for (unsigned i = 0; i < d.input->nb_streams; ++i) {
        const AVStream* stream = d.input->streams[i];
        if (stream->codecpar->codec_type == AVMEDIA_TYPE_VIDEO && !(stream->disposition & AV_DISPOSITION_ATTACHED_PIC))
            return stream;
    }
    return d.stream();
}

// Undated frames awaited after a seek before they are taken as they come.
constexpr std::uint32_t undatedPacketsAwaited = 64;
// Repositionings further back before reading starts from the first sample.
constexpr std::uint32_t seekRetriesBack = 3;

// Lets the demuxer land at or before TIMESTAMP of STREAM, START being the stream's first sample.
// A seek to the start aims just before it, where priming packets lie (AAC in MP4). When
// FFmpeg's timestamp search gives up (on FLAC files of the reference encoder, seeking again
// near the end), reading starts from the first sample and decodes forward to the target.
int seekDemuxer(Impl& d, const AVStream& stream, std::int64_t timestamp, std::int64_t start)
{
    if (timestamp <= start && av_seek_frame(d.input, stream.index, start - 1, AVSEEK_FLAG_BACKWARD) >= 0)
        return 0;
    const int result = av_seek_frame(d.input, stream.index, timestamp, AVSEEK_FLAG_BACKWARD);
    if (result >= 0 || timestamp <= start)
        return result;
    return av_seek_frame(d.input, stream.index, start, AVSEEK_FLAG_BACKWARD) >= 0 ? 0 : result;
}

std::int64_t streamStart(const AVStream& stream)
{
    return stream.start_time == AV_NOPTS_VALUE ? 0 : stream.start_time;
}

}  // namespace

namespace detail {

int repositionDemuxer(Impl& d, std::uint64_t fileFrame)
{
    // Frames count from the stream's first sample, so the stream's start time is added to reach
    // the demuxer's time line (an MPEG-TS file starts at 1.4 s, for example).
    const AVStream* stream = seekStream(d);
    const std::int64_t start = streamStart(*stream);
    const std::int64_t timestamp =
        av_rescale_q(static_cast<std::int64_t>(fileFrame), AVRational{1, static_cast<int>(d.sourceRate)}, stream->time_base)
        + start;
    d.seekedToStart = fileFrame == 0;
    d.startChecked = false;
    return seekDemuxer(d, *stream, timestamp, start);
}

bool placeAfterSeek(Impl& d, std::int64_t& first, int samples)
{
    const auto frames = static_cast<std::int64_t>(std::max(samples, 0));
    if (first == AV_NOPTS_VALUE) {
        if (!d.pagesDated)
            return true;
        if (d.counting) {
            first = d.countedFrame;
            d.countedFrame += frames;
            return true;
        }
        if (d.undatedPackets >= undatedPacketsAwaited)
            return true;
        d.undatedFrames += static_cast<std::uint64_t>(frames);
        ++d.undatedPackets;
        return false;
    }
    const auto target = static_cast<std::int64_t>(d.targetFrame);
    // From the first sample nothing comes earlier: a stream whose first frame lies after its
    // first packet's time (Vorbis gives nothing for the first block) starts where it starts.
    if (first <= target + d.stampSlack || d.seekRetries >= seekRetriesBack || d.seekedToStart) {
        d.counting = true;
        d.countedFrame = first + frames;
        return true;
    }
    // The target lay among the undated frames, or before the landing (a decoder that needs a
    // packet before its first frame): back by twice what was missed, and at last from the first
    // sample, whose frames are dated from the start.
    ++d.seekRetries;
    const auto missed = static_cast<std::uint64_t>(first - target) + d.undatedFrames;
    const std::uint64_t back = 2 * missed * d.seekRetries;
    const std::uint64_t from = d.seekRetries < seekRetriesBack && back < d.targetFrame ? d.targetFrame - back : 0;
    if (repositionDemuxer(d, from) < 0 || restartPcm(d) < 0) {
        d.seekRetries = seekRetriesBack;
        return true;
    }
    return false;
}

int restartPcm(Impl& d)
{
    avcodec_flush_buffers(d.codec);
    swr_close(d.resampler);
    const int result = swr_init(d.resampler);
    av_packet_unref(d.packet);
    av_frame_unref(d.frame);
    resetBuffers(d);
    return result;
}

void resetBuffers(Impl& d)
{
    d.output.clear();
    d.inputEnded = false;
    d.undatedFrames = 0;
    d.undatedPackets = 0;
    d.counting = false;
    d.decoderFlushed = false;
    d.resamplerDrained = false;
    d.lastError.clear();
    d.readRestarted = false;
    resetSpeed(d);
}

}  // namespace detail

bool AudioFileDecoder::rewind(std::string& error)
{
    Impl& d = *impl_;
    error.clear();
    if (!isOpen(d, error))
        return false;
    if (d.hasTrackRange)
        return seek(0, error);
    if (d.isDsd)
        return detail::seekDsd(d, 0, error);
    // The stream's first sample, not time stamp 0: before it a backward seek may find nothing.
    d.seekedToStart = true;
    d.startChecked = false;
    const int result = seekDemuxer(d, *d.stream(), d.startTime(), d.startTime());
    if (result < 0) {
        error = detail::ffmpegMessage("The audio file could not be repositioned: ", result);
        return false;
    }
    if (d.passthrough) {
        if (!reopenPassthrough(d, error))
            return false;
    } else if (const int init = detail::restartPcm(d); init < 0) {
        error = detail::ffmpegMessage("The audio conversion pipeline could not be reset: ", init);
        return false;
    }
    // Priming samples lie before the first sample; the open dropped them, so does a rewind.
    d.skipToTarget = true;
    d.targetFrame = 0;
    d.seekRetries = 0;
    d.nextFrame = 0;
    return true;
}

bool AudioFileDecoder::seek(std::uint64_t frame, std::string& error)
{
    Impl& d = *impl_;
    error.clear();
    if (!isOpen(d, error))
        return false;
    if (d.lengthFrames != 0 && frame > d.lengthFrames)
        frame = d.lengthFrames;
    d.trackDelivered = frame;
    const std::uint64_t fileFrame = frame + (d.hasTrackRange ? d.trackStart : 0);
    if (d.isDsd)
        return detail::seekDsd(d, fileFrame, error);
    const int result = detail::repositionDemuxer(d, fileFrame);
    if (result < 0) {
        error = detail::ffmpegMessage("The audio file could not be repositioned: ", result);
        return false;
    }
    if (d.passthrough) {
        if (!reopenPassthrough(d, error))
            return false;
    } else if (detail::restartPcm(d) < 0) {
        error = "The audio conversion pipeline could not be reset.";
        return false;
    }
    d.targetFrame = fileFrame;
    d.skipToTarget = true;
    d.seekRetries = 0;
    d.nextFrame = fileFrame;
    return true;
}

bool AudioFileDecoder::setTrackRange(std::uint64_t start, std::uint64_t end, std::string& error)
{
    Impl& d = *impl_;
    error.clear();
    if (!isOpen(d, error))
        return false;
    std::uint64_t trackEnd = end;
    if (d.fileLengthFrames != 0) {
        // Track bounds are frames of the file, also when an earlier track range is set.
        const std::uint64_t length = d.fileLengthFrames;
        if (start >= length) {
            error = "The track starts after the end of the audio file.";
            return false;
        }
        trackEnd = end != 0 && end <= length ? end : length;
        if (start >= trackEnd) {
            error = "The track has no length.";
            return false;
        }
    } else if (end != 0 && end <= start) {
        error = "The track has no length.";
        return false;
    }
    d.hasTrackRange = true;
    d.trackStart = start;
    d.trackLength = trackEnd != 0 ? trackEnd - start : openEndedTrack;
    d.lengthFrames = trackEnd != 0 ? trackEnd - start : 0;
    return seek(0, error);
}

}  // namespace Corvelane
