/*
 * Wraps FFmpeg's encoder calls so that tests can steer and observe them through the shared
 * EncoderState. The lookup records the name asked for, the option call records a hardware request,
 * and the open consults both before it logs its result; sending then counts frames per context,
 * and freeing drops what was kept for it. The functions bear FFmpeg's own names, so the leading ::
 * is what reaches the library instead of recursing.
 */
#include "platform/mfenc/MfEncoders.h"

#include "platform/mfenc/TestSeam.h"
#include "platform/mfenc/detail/EncoderState.h"

extern "C" {
#include <libavutil/opt.h>
}

#include <cstring>

namespace mfenc {

namespace {

using platform::detail::encoderState;

// The Linux encoder behind each Windows encoder name.
const char* backingEncoder(const std::string& name)
{
    if (name == "h264_mf")
        return "libx264";
    if (name == "mp3_mf")
        return "libmp3lame";
    return nullptr;
}

// Goes by the codec and not by the name asked for, so libx264 requested directly matches too.
bool isH264Stand(const AVCodec* codec)
{
    return codec && std::strcmp(codec->name, "libx264") == 0;
}

platform::seam::EncoderOpen describe(const std::string& name, const AVCodecContext* context)
{
    platform::seam::EncoderOpen open;
    open.name = name;
    open.width = context->width;
    open.height = context->height;
    open.pixelFormat = context->pix_fmt;
    open.bitRate = context->bit_rate;
    open.gopSize = context->gop_size;
    open.maxBFrames = context->max_b_frames;
    open.timeBaseNum = context->time_base.num;
    open.timeBaseDen = context->time_base.den;
    open.frameRateNum = context->framerate.num;
    open.frameRateDen = context->framerate.den;
    open.colourRange = context->color_range;
    open.primaries = context->color_primaries;
    open.transfer = context->color_trc;
    open.matrix = context->colorspace;
    open.sampleRate = context->sample_rate;
    open.channels = context->ch_layout.nb_channels;
    open.sampleFormat = context->sample_fmt;
    open.globalHeader = (context->flags & AV_CODEC_FLAG_GLOBAL_HEADER) != 0;
    return open;
}

}  // namespace

const AVCodec* avcodec_find_encoder_by_name(const char* name)
{
    const std::string asked = name ? name : "";
    if (encoderState().isMissing(asked))
        return nullptr;
    const char* backing = backingEncoder(asked);
    const AVCodec* codec = ::avcodec_find_encoder_by_name(backing ? backing : asked.c_str());
    // The open receives only the codec pointer, so the name asked for has to be remembered here.
    if (codec)
        encoderState().noteName(codec, asked);
    return codec;
}

int av_opt_set_int(void* privateData, const char* name, std::int64_t value, int searchFlags)
{
    // Kept from FFmpeg, since the backing encoders have no such option; the request takes effect
    // only at open.
    if (name && std::strcmp(name, "hw_encoding") == 0) {
        encoderState().markHardware(privateData, value != 0);
        return 0;
    }
    return ::av_opt_set_int(privateData, name, value, searchFlags);
}

int avcodec_open2(AVCodecContext* context, const AVCodec* codec, AVDictionary** options)
{
    auto& state = encoderState();
    const std::string name = state.nameOf(codec);
    // Taken before the open, which may itself change fields of the context, so the log holds what
    // the caller asked for.
    platform::seam::EncoderOpen open = describe(name, context);
    open.hardware = state.hardwareAsked(context->priv_data);
    int result = 0;
    // An injected failure comes first: an open that also asks for absent hardware still advances
    // the failure count, and in neither case is FFmpeg called.
    if (state.openShouldFail(name))
        result = AVERROR_EXTERNAL;
    else if (open.hardware && !state.hardwarePresent())
        result = AVERROR(ENOSYS);
    else {
        if (isH264Stand(codec))
            ::av_opt_set(context->priv_data, "preset", "veryfast", 0);
        result = ::avcodec_open2(context, codec, options);
    }
    open.result = result;
    state.logOpen(open, context);
    return result;
}

int avcodec_send_frame(AVCodecContext* context, const AVFrame* frame)
{
    // A null frame is the final flush; it is neither counted nor refused.
    if (frame && encoderState().sendShouldFail(context))
        return AVERROR_EXTERNAL;
    return ::avcodec_send_frame(context, frame);
}

int avcodec_receive_packet(AVCodecContext* context, AVPacket* packet)
{
    return ::avcodec_receive_packet(context, packet);
}

void avcodec_free_context(AVCodecContext** context)
{
    // Must come before the free, because forget reads the context's private data pointer.
    if (context && *context)
        encoderState().forget(*context);
    ::avcodec_free_context(context);
}

}  // namespace mfenc
