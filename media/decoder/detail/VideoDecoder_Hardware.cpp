// Opening the codec with or without Direct3D 11 video acceleration, the rules that count
// hardware trouble, and the one-way fallback to software. The fallback and the rules run on
// the decode thread; the first opening on the owner's thread in open().
#include "media/decoder/detail/VideoDecoderImpl.h"

#include "media/probe/FfmpegError.h"

extern "C" {
#include <libavutil/pixdesc.h>
}

namespace CorvelaneVideo {

namespace {

constexpr int sendErrorsBeforeFallback = 5;
constexpr int hardwarePacketsWithoutPicture = 120;
constexpr int softwarePacketsWithoutPicture = 500;
constexpr double justAfterLastPicture = 0.0005;

// FFmpeg's libdav1d wrapper knows no hardware; its own AV1 decoder has the configurations.
const AVCodec* hardwareCandidate(const AVCodec* decoder)
{
    if (decoder->id == AV_CODEC_ID_AV1) {
        if (const AVCodec* native = avcodec_find_decoder_by_name("av1"))
            return native;
    }
    return decoder;
}

}  // namespace

AVPixelFormat selectHardwareFormat(AVCodecContext*, const AVPixelFormat* formats)
{
    if (formats[0] == AV_PIX_FMT_NONE)
        return AV_PIX_FMT_NONE;
    for (const AVPixelFormat* f = formats; *f != AV_PIX_FMT_NONE; ++f) {
        if (*f == AV_PIX_FMT_D3D11)
            return *f;
    }
    for (const AVPixelFormat* f = formats; *f != AV_PIX_FMT_NONE; ++f) {
        const AVPixFmtDescriptor* descriptor = av_pix_fmt_desc_get(*f);
        if (descriptor && !(descriptor->flags & AV_PIX_FMT_FLAG_HWACCEL))
            return *f;
    }
    return formats[0];
}

bool VideoDecoder::Impl::allocateContext(const AVCodec* decoder, std::string& error)
{
    calls->freeCodec(&codecContext);
    codecContext = avcodec_alloc_context3(decoder);
    if (!codecContext) {
        error = "out of memory";
        return false;
    }
    const int copied = avcodec_parameters_to_context(codecContext, stream->codecpar);
    if (copied < 0) {
        error = ffmpegErrorText(copied);
        return false;
    }
    codecContext->thread_count = 0;
    return true;
}

bool VideoDecoder::Impl::attachHardwareDevice(const AVCodec* decoder)
{
    for (int i = 0;; ++i) {
        const AVCodecHWConfig* config = calls->hardwareConfiguration(decoder, i);
        if (!config)
            return false;
        if (!(config->methods & AV_CODEC_HW_CONFIG_METHOD_HW_DEVICE_CTX) ||
            config->device_type != AV_HWDEVICE_TYPE_D3D11VA)
            continue;
        AVBufferRef* device = nullptr;
        if (calls->createDevice(&device, AV_HWDEVICE_TYPE_D3D11VA) < 0)
            return false;
        calls->attachDevice(codecContext, device);
        codecContext->get_format = selectHardwareFormat;
        codecContext->thread_count = 1;
        hardwareActive = true;
        return true;
    }
}

bool VideoDecoder::Impl::openHardwareContext()
{
    const AVCodec* decoder = hardwareCandidate(codec);
    std::string ignored;
    if (!allocateContext(decoder, ignored) || !attachHardwareDevice(decoder))
        return false;
    if (calls->openCodec(codecContext, decoder) >= 0)
        return true;
    hardwareActive = false;
    return false;
}

bool VideoDecoder::Impl::openCodec(bool allowHardware, std::string& error)
{
    closeDav1d();
    hardwareActive = false;
    if (allowHardware && openHardwareContext())
        return true;
    hardwareActive = false;
    if (!allocateContext(codec, error))
        return false;
    // dav1d first: FFmpeg's AV1 decoder (with a thread pool of its own) only when it fails.
    if (codec->id == AV_CODEC_ID_AV1 && openDav1d())
        return true;
    const int opened = calls->openCodec(codecContext, codec);
    if (opened < 0) {
        error = ffmpegErrorText(opened);
        return false;
    }
    return true;
}

void VideoDecoder::Impl::flushDecoders()
{
    if (dav1dActive.load(std::memory_order_relaxed)) {
        if (av1Drained) {
            // dav1d 1.0 may wait forever in its next drain when a flush follows a drain at the
            // end of a damaged stream; a fresh decoder has nothing to wait for.
            closeDav1d();
            if (!openDav1d())
                failUnsupported();
            return;
        }
        dav1d_flush(dav1dContext);
        // dav1d forgets the sequence header on a flush; packets need not repeat it.
        sendAv1Configuration();
        return;
    }
    calls->flushCodec(codecContext);
}

bool VideoDecoder::Impl::handleSendResult(int result, DecodeRequest& request)
{
    const bool failed = result < 0 && result != AVERROR(EAGAIN) && result != AVERROR_EOF;
    if (failed) {
        decodeErrors.fetch_add(1);
        if (hardwareActive && result != AVERROR_INVALIDDATA &&
            ++hardwareErrorsInRow >= sendErrorsBeforeFallback) {
            requestFallback(hasLastFrameTime ? lastFrameTime + justAfterLastPicture : request.target);
            runFallback(request);
            return true;
        }
    } else if (result >= 0) {
        hardwareErrorsInRow = 0;
    }
    if (frameSeen)
        return false;
    ++packetsWithoutFrame;
    if (hardwareActive && packetsWithoutFrame >= hardwarePacketsWithoutPicture) {
        requestFallback(request.target);
        runFallback(request);
        return true;
    }
    if (!hardwareActive && packetsWithoutFrame >= softwarePacketsWithoutPicture) {
        failUnsupported();
        return true;
    }
    return false;
}

void VideoDecoder::Impl::handleReceiveError(int, DecodeRequest& request)
{
    decodeErrors.fetch_add(1);
    if (!hardwarePictures.load())
        return;
    requestFallback(hasLastFrameTime ? lastFrameTime + justAfterLastPicture : request.target);
    runFallback(request);
}

void VideoDecoder::Impl::runFallback(DecodeRequest& request)
{
    fallBackToSoftware(request.target, request.inputEnded);
}

void VideoDecoder::Impl::fallBackToSoftware(double& target, bool& inputEnded)
{
    fallbackRequested = false;
    hardwareFallbacks.fetch_add(1);
    hardwareMode = 0;
    hardwarePictures.store(false);
    std::string ignored;
    if (!openCodec(false, ignored)) {
        failUnsupported();
        return;
    }
    resumeNearLastPicture(target, inputEnded, fallbackTime);
    frameSeen = false;
    packetsWithoutFrame = 0;
    hardwareErrorsInRow = 0;
}

}  // namespace CorvelaneVideo
