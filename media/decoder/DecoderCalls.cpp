/*
 * Passes each step of reading, codec set-up, decoding and hardware download straight to one FFmpeg
 * function and hands back its result, where there is one, unchanged, so callers see FFmpeg's own
 * AVERROR codes. The only state is a factory behind a mutex, which decides what object a new
 * decoder gets.
 */
#include "media/decoder/DecoderCalls.h"

#include <mutex>

namespace CorvelaneVideo {

int DecoderCalls::readPacket(AVFormatContext* format, AVPacket* packet)
{
    return av_read_frame(format, packet);
}

const AVCodecHWConfig* DecoderCalls::hardwareConfiguration(const AVCodec* codec, int index)
{
    return avcodec_get_hw_config(codec, index);
}

int DecoderCalls::createDevice(AVBufferRef** device, AVHWDeviceType type)
{
    return av_hwdevice_ctx_create(device, type, nullptr, nullptr, 0);
}

void DecoderCalls::attachDevice(AVCodecContext* context, AVBufferRef* device)
{
    // Stored without taking another reference, so the caller must not release DEVICE; freeing the
    // context does.
    context->hw_device_ctx = device;
}

int DecoderCalls::openCodec(AVCodecContext* context, const AVCodec* codec)
{
    return avcodec_open2(context, codec, nullptr);
}

int DecoderCalls::sendPacket(AVCodecContext* context, const AVPacket* packet)
{
    return avcodec_send_packet(context, packet);
}

int DecoderCalls::receiveFrame(AVCodecContext* context, AVFrame* frame)
{
    return avcodec_receive_frame(context, frame);
}

void DecoderCalls::flushCodec(AVCodecContext* context)
{
    avcodec_flush_buffers(context);
}

void DecoderCalls::freeCodec(AVCodecContext** context)
{
    avcodec_free_context(context);
}

int DecoderCalls::download(AVFrame* target, const AVFrame* source)
{
    return av_hwframe_transfer_data(target, source, 0);
}

namespace {

std::mutex factoryMutex;
DecoderCallsFactory installedFactory;

}  // namespace

std::unique_ptr<DecoderCalls> makeDecoderCalls()
{
    // The factory runs with this mutex held, so it must not call makeDecoderCalls() or
    // setDecoderCallsFactory() itself: one thread cannot lock a std::mutex twice.
    std::lock_guard lock(factoryMutex);
    if (installedFactory)
        return installedFactory();
    return std::make_unique<DecoderCalls>();
}

void setDecoderCallsFactory(DecoderCallsFactory factory)
{
    std::lock_guard lock(factoryMutex);
    installedFactory = std::move(factory);
}

}  // namespace CorvelaneVideo
