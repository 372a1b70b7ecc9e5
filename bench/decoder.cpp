// The video decoder against its peers on the same clips, wall time, best of three:
//   decoding flat out (every picture pulled as soon as it is queued) against
//   `ffmpeg -threads 0 -i CLIP -f null -`, and for AV1 against the dav1d CLI;
//   a seek on a fresh decoder to its first picture (open, exact or key-frame seek, first
//   picture) against `ffmpeg -ss T -i CLIP -frames:v 1 -f null -`, which opens, seeks and
//   decodes one picture too.
#include "bench/support/Bench.h"

#include "media/decoder/VideoDecoder.h"

#include <chrono>
#include <cstdio>
#include <thread>

namespace {

using namespace CorvelaneBench;
using CorvelaneVideo::VideoDecoder;

constexpr int runs = 3;

std::filesystem::path clip(const std::string& name, const std::string& encode)
{
    return makeInput(name, "ffmpeg -hide_banner -nostdin -y " + encode + " \"$OUT\"");
}

std::unique_ptr<VideoDecoder> openDecoder(const std::filesystem::path& path)
{
    auto decoder = std::make_unique<VideoDecoder>();
    decoder->setHardwareMode(0);
    std::string error;
    if (!decoder->open(path, error)) {
        std::fprintf(stderr, "bench: %s: %s\n", path.c_str(), error.c_str());
        std::exit(1);
    }
    return decoder;
}

void decodeAll(const std::filesystem::path& path)
{
    auto decoder = openDecoder(path);
    decoder->start();
    for (;;) {
        if (decoder->frontFrame()) {
            decoder->popFrame();
        } else if (decoder->atEnd()) {
            return;
        } else {
            std::this_thread::sleep_for(std::chrono::microseconds(100));
        }
    }
}

void firstPictureAfterSeek(const std::filesystem::path& path, double target, bool keyFrame)
{
    auto decoder = openDecoder(path);
    if (keyFrame)
        decoder->seekToKeyFrame(target);
    else
        decoder->seek(target);
    decoder->start();
    while (!decoder->frontFrame() && !decoder->atEnd())
        std::this_thread::sleep_for(std::chrono::microseconds(100));
}

void benchDecode(const std::string& name, const std::filesystem::path& path, const std::string& peer,
                 const std::string& peerCommand)
{
    // Both decode the same pictures, so the ratio of times is that of pictures per second.
    const double ours = bestSeconds(runs, [&] { decodeAll(path); });
    const double theirs = bestCommandSeconds(runs, peerCommand);
    printRatio(name + "-time", ours, peer, theirs, "s");
}

void benchSeek(const std::string& name, const std::filesystem::path& path, double target, bool keyFrame)
{
    const double ours = bestSeconds(runs, [&] { firstPictureAfterSeek(path, target, keyFrame); });
    const std::string command = "ffmpeg -hide_banner -nostdin -v error " +
                                std::string(keyFrame ? "-noaccurate_seek " : "") + "-ss " +
                                std::to_string(target) + " -i " + quote(path.string()) +
                                " -frames:v 1 -f null -";
    const double theirs = bestCommandSeconds(runs, command);
    printRatio(name, ours, "ffmpeg", theirs, "s");
}

}  // namespace

int main()
{
    const auto h264 = clip("decoder-1080p-h264.mp4",
                           "-f lavfi -i testsrc2=s=1920x1080:r=30:d=10 -pix_fmt yuv420p "
                           "-c:v libx264 -preset veryfast -g 60");
    const auto hevc = clip("decoder-4k-hevc10.mkv",
                           "-f lavfi -i testsrc2=s=3840x2160:r=30:d=3 -pix_fmt yuv420p10le "
                           "-c:v libx265 -preset ultrafast -x265-params log-level=error");
    const auto av1 = clip("decoder-1080p-av1.ivf",
                          "-f lavfi -i testsrc2=s=1920x1080:r=30:d=10 -pix_fmt yuv420p "
                          "-c:v libsvtav1 -preset 10 -g 60");
    const auto ffmpegNull = [](const std::filesystem::path& path) {
        return "ffmpeg -hide_banner -nostdin -v error -threads 0 -i " + quote(path.string()) +
               " -f null -";
    };
    benchDecode("decode-1080p-h264", h264, "ffmpeg", ffmpegNull(h264));
    benchDecode("decode-4k-hevc10", hevc, "ffmpeg", ffmpegNull(hevc));
    benchDecode("decode-1080p-av1", av1, "dav1d",
                "dav1d --threads 0 -q -i " + quote(av1.string()) + " --muxer null -o /dev/null");
    benchSeek("seek-exact-1080p-h264-time", h264, 7.3, false);
    benchSeek("seek-keyframe-1080p-h264-time", h264, 7.3, true);
    benchSeek("seek-exact-4k-hevc10-time", hevc, 2.3, false);
    return 0;
}
