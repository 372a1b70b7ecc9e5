/*
 * Fills in light levels that the container did not supply by decoding one frame of each HDR video
 * stream that lacks them. For each such stream it opens a decoder, feeds it packets until a frame
 * appears, and hands that frame to readFrameLightLevels. Packets are read from the caller's
 * container without seeking back, so its read position has moved afterwards.
 */
#include "media/probe/detail/FirstFrameLightLevels.h"

#include "media/probe/detail/HdrMetadata.h"

#include <memory>

extern "C" {
#include <libavcodec/avcodec.h>
}

namespace CorvelaneVideo::detail {

namespace {

// Counts packets of all streams, not just the wanted one, so it bounds the reading even when that
// stream has few packets.
constexpr int PacketLimit = 400;

struct CodecContextDeleter {
    void operator()(AVCodecContext* context) const { avcodec_free_context(&context); }
};
struct PacketDeleter {
    void operator()(AVPacket* packet) const { av_packet_free(&packet); }
};
struct FrameDeleter {
    void operator()(AVFrame* frame) const { av_frame_free(&frame); }
};
using CodecContextPtr = std::unique_ptr<AVCodecContext, CodecContextDeleter>;

// Both values must be known for a stream to be skipped: a maxCll of 1000 with a masteringPeak of 0
// still gets a frame decoded.
bool wantsLightLevels(const StreamInfo& info)
{
    return info.kind == StreamKind::Video && !info.hdrKind.empty() &&
           !(info.maxCll > 0 && info.masteringPeak > 0);
}

// Returns null when no decoder exists or a setup step fails; a half-prepared context is freed by
// its owning pointer.
CodecContextPtr openDecoder(const AVStream& stream)
{
    const AVCodec* codec = avcodec_find_decoder(stream.codecpar->codec_id);
    if (!codec)
        return nullptr;
    CodecContextPtr decoder(avcodec_alloc_context3(codec));
    if (!decoder || avcodec_parameters_to_context(decoder.get(), stream.codecpar) < 0 ||
        avcodec_open2(decoder.get(), codec, nullptr) < 0)
        return nullptr;
    return decoder;
}

// True when a frame came, either within the packet limit or from draining the decoder.
bool decodeFirstFrame(AVFormatContext& container, int streamIndex, AVCodecContext& decoder,
                      AVFrame& frame)
{
    std::unique_ptr<AVPacket, PacketDeleter> packet(av_packet_alloc());
    if (!packet)
        return false;
    for (int read = 0; read < PacketLimit; ++read) {
        if (av_read_frame(&container, packet.get()) < 0)
            break;
        bool got = false;
        if (packet->stream_index == streamIndex) {
            avcodec_send_packet(&decoder, packet.get());
            // A negative result also covers a decoder that merely needs more input, so the loop
            // goes on to the next packet.
            got = avcodec_receive_frame(&decoder, &frame) >= 0;
        }
        // Releases the packet's data before the next read reuses it, and does so for other
        // streams' packets too.
        av_packet_unref(packet.get());
        if (got)
            return true;
    }
    // A null packet starts draining: a decoder that holds frames back for reordering can now
    // deliver its first one.
    avcodec_send_packet(&decoder, nullptr);
    return avcodec_receive_frame(&decoder, &frame) >= 0;
}

}  // namespace

void readFirstFrameLightLevels(AVFormatContext& container, std::vector<StreamInfo>& streams)
{
    for (StreamInfo& info : streams) {
        if (!wantsLightLevels(info))
            continue;
        CodecContextPtr decoder = openDecoder(*container.streams[info.index]);
        std::unique_ptr<AVFrame, FrameDeleter> frame(av_frame_alloc());
        // A failure costs only this stream its light levels; its other details stay and the loop
        // moves on.
        if (!decoder || !frame)
            continue;
        if (decodeFirstFrame(container, info.index, *decoder, *frame))
            readFrameLightLevels(*frame, info);
    }
}

}  // namespace CorvelaneVideo::detail
