// Picture conversion at 1080p: NV12 and P010 (the hardware download's layouts) against a plain
// memcpy of the same bytes, and planar 10-bit against libswscale doing the same re-layout.
#include "bench/support/Bench.h"
#include "media/picture/FrameConversion.h"

#include <cstring>
#include <random>
#include <string>
#include <vector>

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

namespace {

using CorvelaneVideo::VideoFrame;

constexpr int Width = 1920, Height = 1080, Runs = 30;

// The caller owns the frame and releases it with av_frame_free.
AVFrame* noiseFrame(AVPixelFormat format)
{
    AVFrame* frame = av_frame_alloc();
    frame->format = format;
    frame->width = Width;
    frame->height = Height;
    // Allocates from the format and size set above, so those must come first.
    av_frame_get_buffer(frame, 32);
    // A fixed seed gives the same noise in every run.
    std::mt19937 random(7);
    // Fills whole buffers, row padding included, rather than plane by plane. Slots of buf that the
    // format does not use are null.
    for (AVBufferRef* buffer : frame->buf) {
        if (!buffer)
            continue;
        auto* words = reinterpret_cast<std::uint16_t*>(buffer->data);
        for (std::size_t i = 0; i < buffer->size / 2; ++i)
            words[i] = static_cast<std::uint16_t>(random() & 0x03ff);  // valid 10-bit samples
    }
    return frame;
}

// The record is written again on each of the runs, so its buffers can be reused between them.
double conversionSeconds(const AVFrame& frame, VideoFrame& record)
{
    std::string error;
    return CorvelaneBench::bestSeconds(Runs, [&] {
        if (!CorvelaneVideo::convertToVideoFrame(frame, record, error))
            std::fprintf(stderr, "bench: %s\n", error.c_str());
    });
}

// The record's bytes copied by memcpy into a buffer of the same size, row by row as it must.
double memcpySeconds(const AVFrame& frame, const VideoFrame& record)
{
    // Allocated before the timing, so only the copying is measured.
    std::vector<std::uint8_t> luma(record.luma.size()), chroma(record.chroma.size());
    return CorvelaneBench::bestSeconds(Runs, [&] {
        // The frame's rows may be padded to a different stride than the record's, so one copy of
        // the whole plane would not do.
        for (int y = 0; y < record.height; ++y)
            std::memcpy(luma.data() + std::size_t(y) * record.lumaStride,
                        frame.data[0] + std::ptrdiff_t(y) * frame.linesize[0], record.lumaStride);
        // 4:2:0 chroma has half the rows, rounded up so an odd height keeps its last one: 1080
        // gives 540.
        for (int y = 0; y < (record.height + 1) / 2; ++y)
            std::memcpy(chroma.data() + std::size_t(y) * record.chromaStride,
                        frame.data[1] + std::ptrdiff_t(y) * frame.linesize[1], record.chromaStride);
    });
}

void compareWithMemcpy(const char* name, AVPixelFormat format)
{
    AVFrame* frame = noiseFrame(format);
    VideoFrame record;
    conversionSeconds(*frame, record);  // sizes the record once, as a reused record would be
    const double ours = conversionSeconds(*frame, record);
    // Takes its sizes and strides from the record, so a conversion must have filled it first.
    const double theirs = memcpySeconds(*frame, record);
    CorvelaneBench::printRatio(name, ours * 1e3, "memcpy", theirs * 1e3, "ms");
    av_frame_free(&frame);
}

void compareWithSwscale()
{
    AVFrame* frame = noiseFrame(AV_PIX_FMT_YUV420P10LE);
    AVFrame* target = av_frame_alloc();
    // Allocated once outside the timing, like the reused record on our side.
    target->format = AV_PIX_FMT_P010LE;
    target->width = Width;
    target->height = Height;
    av_frame_get_buffer(target, 32);
    // Input and output sizes are equal, so nothing is scaled: the work is shifting the samples and
    // interleaving the two chroma planes.
    SwsContext* context = sws_getContext(Width, Height, AV_PIX_FMT_YUV420P10LE, Width, Height,
                                         AV_PIX_FMT_P010LE, SWS_BILINEAR, nullptr, nullptr, nullptr);
    VideoFrame record;
    // Not measured: it sizes the record, as in compareWithMemcpy.
    conversionSeconds(*frame, record);
    const double ours = conversionSeconds(*frame, record);
    const double theirs = CorvelaneBench::bestSeconds(Runs, [&] {
        // The whole picture goes in as one slice, from row 0 to Height.
        sws_scale(context, frame->data, frame->linesize, 0, Height, target->data, target->linesize);
    });
    CorvelaneBench::printRatio("convert-1080p-yuv420p10-time", ours * 1e3, "sws_scale", theirs * 1e3, "ms");
    sws_freeContext(context);
    av_frame_free(&target);
    av_frame_free(&frame);
}

}  // namespace

int main()
{
    compareWithMemcpy("convert-1080p-nv12-time", AV_PIX_FMT_NV12);
    compareWithMemcpy("convert-1080p-p010-time", AV_PIX_FMT_P010LE);
    compareWithSwscale();
    return 0;
}
