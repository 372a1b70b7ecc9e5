#include <algorithm>
#include <optional>

#include "sound/decoder/detail/Operations.h"

namespace Corvelane::detail {
namespace {

using Impl = AudioFileDecoder::Impl;

// Damaged frames or packets in a row that are skipped; the next one stops the stream.
constexpr std::uint32_t damagedInARowSkipped = 256;

enum class Step { Continue, BlockDone, Ended, Failed };

// Counts one damaged frame or packet; false once the limit in a row is reached.
bool skipDamaged(Impl& d)
{
    if (d.consecutiveErrors >= damagedInARowSkipped)
        return false;
    ++d.decodeErrorCount;
    ++d.consecutiveErrors;
    return true;
}

// Whether the current frame is what the resampler was set up to take.
bool matchesResampler(const Impl& d)
{
    const AVFrame& frame = *d.frame;
    return frame.format == d.resamplerFormat && frame.sample_rate == d.resamplerRate
           && av_channel_layout_compare(&frame.ch_layout, &d.resamplerLayout) == 0;
}

// A frame in another layout, sample format or rate than the last (joined streams, a broadcast's
// programme boundary): what the resampler still holds goes into the block first, then its input
// side is set up for the frame; its output stays the engine's format.
int followInputChange(Impl& d)
{
    const int held = swr_get_out_samples(d.resampler, 0);
    if (held > 0) {
        std::uint8_t* out = d.output.prepare(static_cast<std::uint64_t>(held) * d.format.blockAlign);
        const int drained = swr_convert(d.resampler, &out, held, nullptr, 0);
        if (drained < 0)
            return drained;
        d.output.setSize(static_cast<std::uint64_t>(drained) * d.format.blockAlign);
    }
    return setUpResampler(d, d.frame->ch_layout, static_cast<AVSampleFormat>(d.frame->format), d.frame->sample_rate);
}

// The current frame's length in frames of sourceRate.
std::int64_t frameLength(const Impl& d)
{
    const int rate = d.frame->sample_rate;
    if (rate == static_cast<int>(d.sourceRate))
        return d.frame->nb_samples;
    return av_rescale(d.frame->nb_samples, d.sourceRate, rate);
}

// Frames at the front of the current frame (starting at file frame FIRST, AV_NOPTS_VALUE when
// unknown) that lie before the seek target; the whole frame is dropped (nullopt) when it ends at
// or before the target.
std::optional<std::uint64_t> framesBeforeTarget(Impl& d, std::int64_t first)
{
    if (!d.skipToTarget)
        return 0;
    if (!placeAfterSeek(d, first, d.frame->nb_samples))
        return std::nullopt;
    d.skipToTarget = false;
    if (first == AV_NOPTS_VALUE)
        return 0;
    const auto target = static_cast<std::int64_t>(d.targetFrame);
    if (first + frameLength(d) <= target) {
        d.skipToTarget = true;
        return std::nullopt;
    }
    return first < target ? static_cast<std::uint64_t>(target - first) : 0;
}

// The frame after the converted ones becomes the first one not yet delivered; once reading got
// past the point of a restart, a later read error may restart again.
void noteDelivered(Impl& d, std::int64_t first, std::uint64_t converted)
{
    if (first != AV_NOPTS_VALUE && first + static_cast<std::int64_t>(converted) > 0)
        d.nextFrame = static_cast<std::uint64_t>(first + static_cast<std::int64_t>(converted));
    else
        d.nextFrame += converted;
    if (d.readRestarted && d.nextFrame > d.restartFrame)
        d.readRestarted = false;
}

Step convertFrame(Impl& d, std::string& error)
{
    if (d.frame->ch_layout.nb_channels < 1 || d.frame->sample_rate < 1) {
        av_frame_unref(d.frame);
        if (skipDamaged(d))
            return Step::Continue;
        error = ffmpegMessage("Audio decoding failed: ", AVERROR_INVALIDDATA);
        return Step::Failed;
    }
    d.consecutiveErrors = 0;
    if (!matchesResampler(d)) {
        if (const int result = followInputChange(d); result < 0) {
            av_frame_unref(d.frame);
            error = ffmpegMessage("Audio samples could not be converted: ", result);
            return Step::Failed;
        }
    }
    // What the resampler held before a change; a seek restarts it, so nothing is held when frames
    // before a target are dropped from the front.
    const std::uint64_t held = d.output.size();
    const std::int64_t timestamp = d.frame->best_effort_timestamp;
    // The frame's first frame of the file, AV_NOPTS_VALUE when unknown.
    const std::int64_t first = timestamp != AV_NOPTS_VALUE ? d.frameOfTimestamp(timestamp) : AV_NOPTS_VALUE;
    const std::optional<std::uint64_t> drop = framesBeforeTarget(d, first);
    const int room = drop ? swr_get_out_samples(d.resampler, d.frame->nb_samples) : 0;
    if (room < 1) {
        av_frame_unref(d.frame);
        return held > 0 ? Step::BlockDone : Step::Continue;
    }
    const std::uint64_t blockAlign = d.format.blockAlign;
    std::uint8_t* out = d.output.prepare(held + static_cast<std::uint64_t>(room) * blockAlign) + held;
    const int converted = swr_convert(d.resampler, &out, room, const_cast<const std::uint8_t**>(d.frame->extended_data),
                                      d.frame->nb_samples);
    av_frame_unref(d.frame);
    if (converted < 0) {
        error = ffmpegMessage("Audio samples could not be converted: ", converted);
        return Step::Failed;
    }
    d.output.setSize(held + static_cast<std::uint64_t>(converted) * blockAlign);
    d.output.dropFront(*drop * blockAlign);
    noteDelivered(d, first, static_cast<std::uint64_t>(converted));
    return d.output.size() > 0 ? Step::BlockDone : Step::Continue;
}

// libswresample is drained once; with REPORT false a failed drain ends the stream quietly.
Step drainResampler(Impl& d, std::string& error, bool report)
{
    if (d.resamplerDrained)
        return Step::Ended;
    d.resamplerDrained = true;
    const int room = swr_get_out_samples(d.resampler, 0);
    if (room < 1)
        return Step::Ended;
    std::uint8_t* out = d.output.prepare(static_cast<std::uint64_t>(room) * d.format.blockAlign);
    const int converted = swr_convert(d.resampler, &out, room, nullptr, 0);
    if (converted < 0) {
        if (!report)
            return Step::Ended;
        error = ffmpegMessage("Audio resampler drain failed: ", converted);
        return Step::Failed;
    }
    if (converted == 0)
        return Step::Ended;
    d.output.setSize(static_cast<std::uint64_t>(converted) * d.format.blockAlign);
    return Step::BlockDone;
}

// A read error that is not the end of the file: the file is opened again (so a network file
// gets a fresh read-ahead) and reading restarts once, exactly at the first frame not yet
// delivered. A packet cut short by the error is decoded again whole.
bool restartReading(Impl& d, int readError, std::string& error)
{
    const std::uint64_t frame = d.nextFrame;
    if (d.readRestarted || reopenInput(d) < 0 || repositionDemuxer(d, frame) < 0 || restartPcm(d) < 0) {
        error = ffmpegMessage("The audio file could not be read: ", readError);
        return false;
    }
    d.readRestarted = true;
    d.restartFrame = frame;
    d.targetFrame = frame;
    d.skipToTarget = frame != 0;
    return true;
}

// After a seek to the first frame: whether the demuxer skipped the stream's first packets, which
// lie at its start time.
bool landedPastTheStart(Impl& d)
{
    if (!d.seekedToStart || d.startChecked)
        return false;
    d.startChecked = true;
    const std::int64_t stamp = d.packet->pts != AV_NOPTS_VALUE ? d.packet->pts : d.packet->dts;
    return stamp != AV_NOPTS_VALUE && stamp > d.startTime();
}

// Reads up to the next packet of the stream into d.packet; false when input ended or failed.
bool readStreamPacket(Impl& d, std::string& error)
{
    for (;;) {
        const int result = av_read_frame(d.input, d.packet);
        if (result == AVERROR_EOF) {
            d.inputEnded = true;
            return false;
        }
        if (result < 0) {
            if (!restartReading(d, result, error))
                return false;
            continue;
        }
        if (d.packet->stream_index != d.streamIndex) {
            av_packet_unref(d.packet);
            continue;
        }
        if (landedPastTheStart(d)) {
            // A file opened afresh reads from its first packet.
            av_packet_unref(d.packet);
            if (const int reopened = reopenInput(d); reopened < 0) {
                error = ffmpegMessage("The audio file could not be repositioned: ", reopened);
                return false;
            }
            continue;
        }
        return true;
    }
}

Step feedDecoder(Impl& d, std::string& error)
{
    if (d.inputEnded) {
        if (!d.decoderFlushed) {
            d.decoderFlushed = true;
            const int result = avcodec_send_packet(d.codec, nullptr);
            if (result < 0 && result != AVERROR_EOF) {
                error = ffmpegMessage("The audio decoder could not be flushed: ", result);
                return Step::Failed;
            }
            return Step::Continue;
        }
        return drainResampler(d, error, false);
    }
    if (!readStreamPacket(d, error))
        return error.empty() ? Step::Continue : Step::Failed;
    const int result = avcodec_send_packet(d.codec, d.packet);
    av_packet_unref(d.packet);
    if (result == AVERROR_INVALIDDATA && skipDamaged(d))
        return Step::Continue;
    if (result < 0) {
        error = ffmpegMessage("An audio packet could not be decoded: ", result);
        return Step::Failed;
    }
    return Step::Continue;
}

Step decodeStep(Impl& d, std::string& error)
{
    const int result = avcodec_receive_frame(d.codec, d.frame);
    if (result >= 0)
        return convertFrame(d, error);
    if (result == AVERROR_INVALIDDATA) {
        if (skipDamaged(d))
            return Step::Continue;
        error = ffmpegMessage("Audio decoding failed: ", result);
        return Step::Failed;
    }
    if (result == AVERROR_EOF)
        return drainResampler(d, error, true);
    if (result == AVERROR(EAGAIN))
        return feedDecoder(d, error);
    error = ffmpegMessage("Audio decoding failed: ", result);
    return Step::Failed;
}

}  // namespace

int setUpResampler(Impl& d, const AVChannelLayout& inputLayout, AVSampleFormat inputFormat, int inputRate)
{
    // Made apart and swapped in only when ready: a failure keeps the last resampler, so that the
    // decoder always holds one to restart after a seek.
    SwrContext* fresh = nullptr;
    int result = swr_alloc_set_opts2(&fresh, &d.outputLayout, AV_SAMPLE_FMT_DBL, static_cast<int>(d.sourceRate),
                                     const_cast<AVChannelLayout*>(&inputLayout), inputFormat, inputRate, 0, nullptr);
    if (result >= 0)
        result = swr_init(fresh);
    if (result >= 0)
        result = av_channel_layout_copy(&d.resamplerLayout, &inputLayout);
    if (result < 0) {
        swr_free(&fresh);
        return result;
    }
    swr_free(&d.resampler);
    d.resampler = fresh;
    d.resamplerFormat = inputFormat;
    d.resamplerRate = inputRate;
    return result;
}

bool decodePcm(Impl& d, std::string& error)
{
    d.output.clear();
    for (;;) {
        switch (decodeStep(d, error)) {
        case Step::Continue:
            continue;
        case Step::BlockDone:
            return true;
        case Step::Ended:
            d.output.clear();
            return false;
        case Step::Failed:
            d.output.clear();
            return false;
        }
    }
}

}  // namespace Corvelane::detail
