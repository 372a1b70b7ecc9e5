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

// Frames at the front of the current frame that lie before the seek target; the whole frame
// is dropped (nullopt) when it ends at or before the target.
std::optional<std::uint64_t> framesBeforeTarget(Impl& d)
{
    if (!d.skipToTarget)
        return 0;
    d.skipToTarget = false;
    const std::int64_t timestamp = d.frame->best_effort_timestamp;
    if (timestamp == AV_NOPTS_VALUE)
        return 0;
    const std::int64_t first = d.frameOfTimestamp(timestamp);
    const auto target = static_cast<std::int64_t>(d.targetFrame);
    if (first + d.frame->nb_samples <= target) {
        d.skipToTarget = true;
        return std::nullopt;
    }
    return first < target ? static_cast<std::uint64_t>(target - first) : 0;
}

Step convertFrame(Impl& d, std::string& error)
{
    d.consecutiveErrors = 0;
    const std::optional<std::uint64_t> drop = framesBeforeTarget(d);
    const int room = drop ? swr_get_out_samples(d.resampler, d.frame->nb_samples) : 0;
    if (room < 1) {
        av_frame_unref(d.frame);
        return Step::Continue;
    }
    const std::uint64_t blockAlign = d.format.blockAlign;
    std::uint8_t* out = d.output.prepare(static_cast<std::uint64_t>(room) * blockAlign);
    const int converted = swr_convert(d.resampler, &out, room, const_cast<const std::uint8_t**>(d.frame->extended_data),
                                      d.frame->nb_samples);
    av_frame_unref(d.frame);
    if (converted < 0) {
        error = ffmpegMessage("Audio samples could not be converted: ", converted);
        return Step::Failed;
    }
    d.output.setSize(static_cast<std::uint64_t>(converted) * blockAlign);
    d.output.dropFront(*drop * blockAlign);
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

// The time stamp just past PACKET, where reading resumes after a read error.
void notePacketEnd(Impl& d, const AVPacket& packet)
{
    const std::int64_t start = packet.pts != AV_NOPTS_VALUE ? packet.pts : packet.dts;
    if (start != AV_NOPTS_VALUE)
        d.resumeTimestamp = start + std::max<std::int64_t>(packet.duration, 0);
}

// After a restart, the packets up to the resume point were decoded before.
bool alreadyDecoded(const Impl& d, const AVPacket& packet)
{
    const std::int64_t start = packet.pts != AV_NOPTS_VALUE ? packet.pts : packet.dts;
    return start != AV_NOPTS_VALUE && start < d.resumeTimestamp;
}

// A read error that is not the end of the file: reading restarts once at the end of the last
// packet (on a network file the repositioning restarts the read-ahead there too).
bool restartReading(Impl& d, int readError, std::string& error)
{
    if (d.readRestarted) {
        error = ffmpegMessage("The audio file could not be read: ", readError);
        return false;
    }
    d.readRestarted = true;
    if (d.input->pb)
        d.input->pb->error = 0;
    const std::int64_t at = d.resumeTimestamp != AV_NOPTS_VALUE ? d.resumeTimestamp : d.startTime();
    if (av_seek_frame(d.input, d.streamIndex, at, AVSEEK_FLAG_BACKWARD) < 0) {
        error = ffmpegMessage("The audio file could not be read: ", readError);
        return false;
    }
    d.skipBeforeResume = d.resumeTimestamp != AV_NOPTS_VALUE;
    return true;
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
        if (d.packet->stream_index != d.streamIndex || (d.skipBeforeResume && alreadyDecoded(d, *d.packet))) {
            av_packet_unref(d.packet);
            continue;
        }
        d.skipBeforeResume = false;
        d.readRestarted = false;
        notePacketEnd(d, *d.packet);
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
