// The Windows Media Foundation encoders ("h264_mf", "mp3_mf") as the converter reaches them:
// through FFmpeg's encoder calls, by name. Here "h264_mf" is libx264 (preset veryfast) and
// "mp3_mf" is libmp3lame; every other encoder passes through to FFmpeg unchanged. A request
// for the hardware encoder fails at open with AVERROR(ENOSYS), as on a machine without one.
// Any thread; each encoder context is used by one thread at a time, as FFmpeg requires.
#pragma once

#include <cstdint>

extern "C" {
#include <libavcodec/avcodec.h>
}

namespace mfenc {

const AVCodec* avcodec_find_encoder_by_name(const char* name);

// av_opt_set_int on an encoder's private data (search flags 0). "hw_encoding" asks the
// Windows encoder for the video card; other options go to FFmpeg.
int av_opt_set_int(void* privateData, const char* name, std::int64_t value, int searchFlags);

int avcodec_open2(AVCodecContext* context, const AVCodec* codec, AVDictionary** options);
int avcodec_send_frame(AVCodecContext* context, const AVFrame* frame);
int avcodec_receive_packet(AVCodecContext* context, AVPacket* packet);
void avcodec_free_context(AVCodecContext** context);

}  // namespace mfenc
