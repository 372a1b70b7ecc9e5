// IEC 61937 passthrough: AC-3 and DTS packets wrapped into bursts by FFmpeg's "spdif" muxer,
// which writes through a memory I/O context straight into the decoder's block.
#include "sound/decoder/detail/Operations.h"
#include "sound/decoder/detail/Seams.h"

namespace Corvelane::detail {
namespace {

using Impl = AudioFileDecoder::Impl;

constexpr int burstBufferBytes = 32768;

#if LIBAVFORMAT_VERSION_INT >= AV_VERSION_INT(61, 1, 100)
using WrittenBytes = const std::uint8_t*;
#else
using WrittenBytes = std::uint8_t*;
#endif

// Write callback of the memory I/O context; opaque is the Impl that openIec61937 passed in. One
// packet may arrive in several calls, so the bytes are appended, and returning count tells FFmpeg
// that all of them were taken.
int appendBursts(void* opaque, WrittenBytes bytes, int count)
{
    if (count > 0)
        static_cast<Impl*>(opaque)->output.append(bytes, static_cast<std::uint64_t>(count));
    return count;
}

bool wrappable(AVCodecID codec)
{
    return codec == AV_CODEC_ID_AC3 || codec == AV_CODEC_ID_DTS;
}

// Releases the half-built muxer and I/O context, so a failed open leaves neither behind.
bool fail(Impl& d, std::string& error, const char* message)
{
    error = message;
    closeIec61937(d);
    return false;
}

// Drops the packets of a seek that start before its target; false for a packet to skip.
bool reachedTarget(Impl& d, const AVPacket& packet)
{
    if (!d.skipToTarget)
        return true;
    const std::int64_t timestamp = packet.pts != AV_NOPTS_VALUE ? packet.pts : packet.dts;
    // Whole packets are dropped, so output resumes at a packet boundary. A packet without any time
    // stamp counts as having reached the target.
    if (timestamp != AV_NOPTS_VALUE && d.frameOfTimestamp(timestamp) < static_cast<std::int64_t>(d.targetFrame))
        return false;
    d.skipToTarget = false;
    return true;
}

}  // namespace

// Returns false with error untouched when the codec cannot be wrapped or no muxer can be made;
// later failures set a message.
bool openIec61937(Impl& d, std::string& error)
{
    if (!wrappable(d.stream()->codecpar->codec_id))
        return false;
    const AVOutputFormat* spdif = av_guess_format("spdif", nullptr, nullptr);
    if (spdif == nullptr || avformat_alloc_output_context2(&d.iecMuxer, spdif, nullptr, nullptr) < 0
        || d.iecMuxer == nullptr)
        return false;
    AVStream* stream = avformat_new_stream(d.iecMuxer, nullptr);
    if (stream == nullptr || avcodec_parameters_copy(stream->codecpar, d.stream()->codecpar) < 0)
        return fail(d, error, "The IEC 61937 audio stream could not be prepared.");
    // The tag belongs to the source's container and has no meaning for this muxer.
    stream->codecpar->codec_tag = 0;
    stream->time_base = d.stream()->time_base;
    auto* buffer = static_cast<std::uint8_t*>(av_malloc(burstBufferBytes));
    if (buffer == nullptr)
        return fail(d, error, "The IEC 61937 audio buffer could not be allocated.");
    d.iecIo = avio_alloc_context(buffer, burstBufferBytes, 1, &d, nullptr, appendBursts, nullptr);
    if (d.iecIo == nullptr) {
        // No context owns the buffer yet, so it is freed here; from then on closeIec61937 frees it
        // through d.iecIo.
        av_free(buffer);
        return fail(d, error, "The IEC 61937 audio output could not be allocated.");
    }
    d.iecMuxer->pb = d.iecIo;
    d.iecMuxer->flags |= AVFMT_FLAG_CUSTOM_IO;
    if (avformat_write_header(d.iecMuxer, nullptr) < 0)
        return fail(d, error, "The IEC 61937 audio stream could not be initialized.");
    avio_flush(d.iecIo);
    return true;
}

void closeIec61937(Impl& d)
{
    // The muxer goes first because its pb points at d.iecIo, which avformat_free_context leaves
    // alone.
    if (d.iecMuxer) {
        avformat_free_context(d.iecMuxer);
        d.iecMuxer = nullptr;
    }
    if (d.iecIo) {
        av_freep(&d.iecIo->buffer);
        avio_context_free(&d.iecIo);
    }
}

bool readPassthrough(Impl& d, std::string& error)
{
    d.output.clear();
    for (;;) {
        // A read error ends the stream just as the end of the file does, with no message.
        if (av_read_frame(d.input, d.packet) < 0) {
            d.inputEnded = true;
            return false;
        }
        if (d.packet->stream_index != d.streamIndex || !reachedTarget(d, *d.packet)) {
            av_packet_unref(d.packet);
            continue;
        }
        av_packet_rescale_ts(d.packet, d.stream()->time_base, d.iecMuxer->streams[0]->time_base);
        d.packet->stream_index = 0;
        const int result = av_write_frame(d.iecMuxer, d.packet);
        av_packet_unref(d.packet);
        // Pushes the burst out of the I/O buffer into d.output, whose size decides below whether
        // another packet is needed.
        avio_flush(d.iecIo);
        if (result < 0) {
            error = ffmpegMessage("The compressed audio packet could not be wrapped for the receiver: ", result);
            d.output.clear();
            return false;
        }
        if (d.output.size() > 0)
            return true;
    }
}

}  // namespace Corvelane::detail
