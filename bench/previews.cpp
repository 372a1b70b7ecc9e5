// The seek-bar previews, wall time, best of three, on a 1080p H.264 clip of 120 s with a key
// frame every 10 s:
//   the first picture (setSource, then a hint at 50.5 s, until ready) against a bare in-process
//   FFmpeg loop that opens, seeks, decodes and scales the same picture, and against
//   `ffmpeg -ss 50 -i CLIP -frames:v 1 -vf scale=240:135 -f null -`;
//   the next bucket's picture with the decoder already open, against the first.
#include "bench/support/Bench.h"

#include "ui/controls/TimelinePreviews.h"

#include <QCoreApplication>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

namespace {

using namespace CorvelaneBench;
using CorvelaneVideo::TimelinePreviews;

constexpr int runs = 3;
constexpr double duration = 120;

// Waits on the event loop until the previews say ready.
void waitForReady(TimelinePreviews& previews)
{
    bool ready = false;
    const auto connection = QObject::connect(&previews, &TimelinePreviews::ready, [&] { ready = true; });
    while (!ready)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    QObject::disconnect(connection);
}

void fail(const char* what)
{
    std::fprintf(stderr, "bench: %s\n", what);
    std::exit(1);
}

// Open, key-frame seek, decode the first picture and scale it to the preview size.
void bareFirstPicture(const std::string& path, double seconds)
{
    AVFormatContext* format = nullptr;
    if (avformat_open_input(&format, path.c_str(), nullptr, nullptr) < 0 ||
        avformat_find_stream_info(format, nullptr) < 0)
        fail("the clip does not open");
    const AVCodec* codec = nullptr;
    const int stream = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, &codec, 0);
    if (stream < 0)
        fail("the clip has no video");
    AVCodecContext* context = avcodec_alloc_context3(codec);
    avcodec_parameters_to_context(context, format->streams[stream]->codecpar);
    context->thread_count = 0;
    if (avcodec_open2(context, codec, nullptr) < 0)
        fail("the decoder does not open");
    const AVRational timeBase = format->streams[stream]->time_base;
    av_seek_frame(format, stream, static_cast<std::int64_t>(seconds / av_q2d(timeBase)), AVSEEK_FLAG_BACKWARD);
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    bool got = false;
    while (!got && av_read_frame(format, packet) >= 0) {
        if (packet->stream_index == stream && avcodec_send_packet(context, packet) >= 0)
            got = avcodec_receive_frame(context, frame) >= 0;
        av_packet_unref(packet);
    }
    if (!got) {
        avcodec_send_packet(context, nullptr);
        got = avcodec_receive_frame(context, frame) >= 0;
    }
    if (!got)
        fail("no picture after the seek");
    SwsContext* scaler = sws_getContext(frame->width, frame->height, static_cast<AVPixelFormat>(frame->format),
                                        TimelinePreviews::pictureWidth, TimelinePreviews::pictureHeight,
                                        AV_PIX_FMT_BGRA, SWS_BILINEAR, nullptr, nullptr, nullptr);
    std::vector<std::uint8_t> pixels(TimelinePreviews::pictureWidth * TimelinePreviews::pictureHeight * 4);
    std::uint8_t* planes[1] = {pixels.data()};
    const int strides[1] = {TimelinePreviews::pictureWidth * 4};
    sws_scale(scaler, frame->data, frame->linesize, 0, frame->height, planes, strides);
    sws_freeContext(scaler);
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&context);
    avformat_close_input(&format);
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const std::filesystem::path clip = makeInput(
        "previews-1080p-h264-120s.mp4",
        "ffmpeg -hide_banner -nostdin -y -f lavfi -i testsrc2=s=1920x1080:r=25:d=120 -pix_fmt yuv420p "
        "-c:v libx264 -preset veryfast -x264-params keyint=250:min-keyint=250:scenecut=0 \"$OUT\"");
    const QString path = QString::fromStdString(clip.string());

    double first = 1e9;
    double next = 1e9;
    for (int run = 0; run < runs; ++run) {
        TimelinePreviews previews;
        first = std::min(first, bestSeconds(1, [&] {
            previews.setSource(path, duration);
            previews.setHint(50.5);
            waitForReady(previews);
        }));
        // The next 2 s bucket with the decoder open: it only seeks and decodes.
        next = std::min(next, bestSeconds(1, [&] {
            previews.setHint(52.5);
            waitForReady(previews);
        }));
    }
    const double bare = bestSeconds(runs, [&] { bareFirstPicture(clip.string(), 50.5); });
    const double cli = bestCommandSeconds(runs, "ffmpeg -hide_banner -nostdin -v error -ss 50 -i " + quote(clip.string()) +
                                                    " -frames:v 1 -vf scale=240:135 -f null -");
    printRatio("preview-first-1080p-h264-time", first, "bare FFmpeg loop", bare, "s");
    printRatio("preview-first-1080p-h264-vs-cli-time", first, "ffmpeg", cli, "s");
    printRatio("preview-next-bucket-time", next, "first preview", first, "s");
    return 0;
}
