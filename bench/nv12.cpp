// NV12 conversion: frameToNv12 from a 1080p decoded picture at 1:1 and to 720p, and rgbToNv12
// from 1080p RGB, each against sws_scale doing the same conversion. At 1:1 swscale (FFmpeg 5.1)
// copies the luma plane and leaves the chroma plane of its target unwritten, so its time is that
// of a copy of two thirds of the bytes; a second line sets ours against copying both planes.
#include "bench/support/Bench.h"
#include "tools/nv12/Nv12.h"

#include <cstring>
#include <random>
#include <string>
#include <vector>

extern "C" {
#include <libavutil/frame.h>
#include <libswscale/swscale.h>
}

namespace {

using CorvelaneVideo::VideoFrame;

// Times the converters and sws_scale on the same random source bytes and prints both in
// milliseconds. The source is Width by Height throughout; only the target size varies. Buffers and
// the scaler are prepared outside the timed calls, and the best of Runs is kept on each side. The
// picture comparison adds a plain copy as a second peer when the size does not change.
constexpr int Width = 1920, Height = 1080, Runs = 30;

// Builds an NV12 picture of 2073600 luma bytes and 1036800 chroma bytes. The chroma plane has half
// the rows but the same stride, since a row holds 960 pairs of two bytes. The fixed seed gives the
// same picture on each call.
VideoFrame noisePicture()
{
    VideoFrame frame;
    frame.width = Width;
    frame.height = Height;
    frame.lumaStride = Width;
    frame.chromaStride = Width;
    frame.luma.resize(std::size_t(Width) * Height);
    frame.chroma.resize(std::size_t(Width) * Height / 2);
    std::mt19937 random(5);
    // Stays within video range: 16 + 0..219 gives 16 to 235 for luma, and 16 + 0..224 below gives
    // 16 to 240 for chroma.
    for (auto& byte : frame.luma)
        byte = static_cast<std::uint8_t>(16 + random() % 220);
    for (auto& byte : frame.chroma)
        byte = static_cast<std::uint8_t>(16 + random() % 225);
    return frame;
}

// The planes must describe a picture of Width by Height in the given format; width and height are
// those of the NV12 target. The frame and the context are created before timing and freed after
// it, so neither counts.
double swscaleSeconds(AVPixelFormat format, const std::uint8_t* const planes[], const int strides[], int width,
                      int height)
{
    AVFrame* target = av_frame_alloc();
    target->format = AV_PIX_FMT_NV12;
    target->width = width;
    target->height = height;
    av_frame_get_buffer(target, 32);
    SwsContext* context = sws_getContext(Width, Height, format, width, height, AV_PIX_FMT_NV12, SWS_AREA,
                                         nullptr, nullptr, nullptr);
    const double seconds = CorvelaneBench::bestSeconds(Runs, [&] {
        // The slice covers source rows 0 to Height, the whole picture, even when the target is
        // smaller.
        sws_scale(context, planes, strides, 0, Height, target->data, target->linesize);
    });
    sws_freeContext(context);
    av_frame_free(&target);
    return seconds;
}

void comparePicture(const char* name, int width, int height)
{
    const VideoFrame frame = noisePicture();
    // Declared outside the lambda, so storage obtained in one run can serve the following ones.
    std::vector<std::uint8_t> luma, chroma;
    const double ours = CorvelaneBench::bestSeconds(Runs, [&] {
        CorvelaneVideo::frameToNv12(frame, width, height, luma, chroma);
    });
    const std::uint8_t* planes[2] = {frame.luma.data(), frame.chroma.data()};
    const int strides[2] = {frame.lumaStride, frame.chromaStride};
    const double theirs = swscaleSeconds(AV_PIX_FMT_NV12, planes, strides, width, height);
    CorvelaneBench::printRatio(name, ours * 1e3, "sws_scale", theirs * 1e3, "ms");
    // A copy is a fair peer only at equal size, so the 720p call ends here.
    if (width != Width || height != Height)
        return;
    // Sizing the vectors here also writes them once, so the timed copies do not pay for first
    // touching the memory. Each run then moves 3110400 bytes.
    std::vector<std::uint8_t> lumaCopy(frame.luma.size()), chromaCopy(frame.chroma.size());
    const double copy = CorvelaneBench::bestSeconds(Runs, [&] {
        std::memcpy(lumaCopy.data(), frame.luma.data(), frame.luma.size());
        std::memcpy(chromaCopy.data(), frame.chroma.data(), frame.chroma.size());
    });
    CorvelaneBench::printRatio("nv12-frame-1080p-same-vs-copy-time", ours * 1e3, "memcpy", copy * 1e3, "ms");
}

// Compares on four bytes a pixel, 8294400 in all with rows of 7680. The peer reads them as BGRA,
// and the fourth byte holds noise like the others.
void compareRgb()
{
    std::vector<std::uint8_t> rgb(std::size_t(Width) * Height * 4);
    std::mt19937 random(9);
    for (auto& byte : rgb)
        byte = static_cast<std::uint8_t>(random());
    std::vector<std::uint8_t> luma, chroma;
    const double ours = CorvelaneBench::bestSeconds(Runs, [&] {
        CorvelaneVideo::rgbToNv12(rgb.data(), Width, Height, luma, chroma);
    });
    const std::uint8_t* planes[1] = {rgb.data()};
    const int strides[1] = {Width * 4};
    const double theirs = swscaleSeconds(AV_PIX_FMT_BGRA, planes, strides, Width, Height);
    CorvelaneBench::printRatio("nv12-rgb-1080p-time", ours * 1e3, "sws_scale", theirs * 1e3, "ms");
}

}  // namespace

int main()
{
    comparePicture("nv12-frame-1080p-same-time", Width, Height);
    comparePicture("nv12-frame-1080p-to-720p-time", 1280, 720);
    compareRgb();
    return 0;
}
