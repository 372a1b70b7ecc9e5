// A deliberate race in a decode callback of ours, run under the test executables' ThreadSanitizer
// suppressions: the buffer callback counts on FFmpeg's frame threads into a plain integer that
// the calling thread reads. The test passes only when ThreadSanitizer reports it, so a
// suppression wide enough to hide races in our own callbacks fails it.
#include "tests/support/Fixtures.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <cstdio>

namespace {

int buffersHanded = 0;  // deliberately unsynchronised

int countingGetBuffer(AVCodecContext* context, AVFrame* frame, int flags)
{
    ++buffersHanded;
    return avcodec_default_get_buffer2(context, frame, flags);
}

}  // namespace

int main()
{
    const std::string path = (CorvelaneTest::fixtureDir() / "decoder" / "h264.mp4").string();
    AVFormatContext* format = nullptr;
    if (avformat_open_input(&format, path.c_str(), nullptr, nullptr) < 0 ||
        avformat_find_stream_info(format, nullptr) < 0) {
        std::fprintf(stderr, "canary: cannot open %s\n", path.c_str());
        return 1;
    }
    const int stream = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    const AVCodec* codec = avcodec_find_decoder(format->streams[stream]->codecpar->codec_id);
    AVCodecContext* context = avcodec_alloc_context3(codec);
    avcodec_parameters_to_context(context, format->streams[stream]->codecpar);
    context->thread_count = 4;
    context->thread_type = FF_THREAD_FRAME;
    context->get_buffer2 = countingGetBuffer;
    // FFmpeg 5.1 runs a custom buffer callback on its frame threads only when told it may.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    context->thread_safe_callbacks = 1;
#pragma GCC diagnostic pop
    if (avcodec_open2(context, codec, nullptr) < 0) {
        std::fprintf(stderr, "canary: cannot open the decoder\n");
        return 1;
    }
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    int frames = 0;
    long seen = 0;
    while (av_read_frame(format, packet) >= 0) {
        if (packet->stream_index == stream && avcodec_send_packet(context, packet) >= 0) {
            while (avcodec_receive_frame(context, frame) >= 0) {
                seen += buffersHanded;
                ++frames;
            }
        }
        av_packet_unref(packet);
    }
    std::printf("canary: %d frames, %ld\n", frames, seen);
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&context);
    avformat_close_input(&format);
    return frames > 0 ? 0 : 1;
}
