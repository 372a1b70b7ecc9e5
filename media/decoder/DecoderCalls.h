// The FFmpeg calls through which a VideoDecoder demuxes, decodes and reaches Direct3D 11 video
// acceleration, gathered so tests can script them (a fake hardware decoder, read errors). One instance per decoder, made when the decoder is made; called
// by open() on the owner's thread and then only by the decode thread.
#pragma once

#include <functional>
#include <memory>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/hwcontext.h>
}

namespace CorvelaneVideo {

// Forwards every call to FFmpeg; tests derive from it and replace what they script.
class DecoderCalls {
public:
    virtual ~DecoderCalls() = default;

    virtual int readPacket(AVFormatContext* format, AVPacket* packet);

    // The INDEX-th hardware configuration of CODEC, null past the last.
    virtual const AVCodecHWConfig* hardwareConfiguration(const AVCodec* codec, int index);
    // Creates a device of TYPE on the default adapter into *DEVICE; a negative code on failure.
    virtual int createDevice(AVBufferRef** device, AVHWDeviceType type);
    // Hands the DEVICE reference (owned from here on) to CONTEXT before it is opened.
    virtual void attachDevice(AVCodecContext* context, AVBufferRef* device);
    virtual int openCodec(AVCodecContext* context, const AVCodec* codec);
    virtual int sendPacket(AVCodecContext* context, const AVPacket* packet);
    virtual int receiveFrame(AVCodecContext* context, AVFrame* frame);
    virtual void flushCodec(AVCodecContext* context);
    virtual void freeCodec(AVCodecContext** context);
    // Copies the hardware picture SOURCE into system memory in TARGET (NV12 or P010).
    virtual int download(AVFrame* target, const AVFrame* source);
};

using DecoderCallsFactory = std::function<std::unique_ptr<DecoderCalls>()>;

// The calls for a new decoder: FFmpeg's, unless a test installed a factory.
std::unique_ptr<DecoderCalls> makeDecoderCalls();

// Test seam: decoders made from now on take their calls from FACTORY; an empty one restores
// FFmpeg's. Any thread; decoders already made keep theirs.
void setDecoderCallsFactory(DecoderCallsFactory factory);

}  // namespace CorvelaneVideo
