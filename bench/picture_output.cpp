// Picture output at 1080p and 4K: the presenter behind the video renderer against mpv's OpenGL
// output in software on the same clip and Xvfb screen, the presenter's own CPU cost with the
// raster switched off, frameToRgb against swscale's nearest-sample conversion, and writePng
// against QImage::save. mpv is installed here, for this benchmark only.
#include "bench/support/Bench.h"
#include "media/decoder/VideoDecoder.h"
#include "media/export/FrameToRgb.h"
#include "media/export/PngWriter.h"
#include "platform/gpu/TestSeam.h"
#include "platform/text/Paths.h"
#include "render/widget/VideoRenderer.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>

#include <algorithm>

#include <chrono>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

extern "C" {
#include <libswscale/swscale.h>
}

namespace {

using namespace CorvelaneVideo;
using CorvelaneBench::makeInput;
using CorvelaneBench::quote;

// frameCount has to agree with the recipe's rate times duration, as mpvPerFrame derives its run
// lengths from it. A null command makes clipFile build the recipe.
struct Clip {
    const char* name;     // the measure's name
    const char* file;     // made once in the media folder
    const char* command;  // ffmpeg recipe writing $OUT
    int frameCount;       // frames in the clip
    int keep;             // decoded frames cycled through by our measure
};

// The colour description is given twice: once to ffmpeg and once to x265, which writes it into the
// video stream itself.
const char* const pqTags =
    " -color_primaries bt2020 -color_trc smpte2084 -colorspace bt2020nc -c:v libx265 -preset ultrafast"
    " -x265-params log-level=none:colorprim=bt2020:transfer=smpte2084:colormatrix=bt2020nc";

// The SDR clip must stay first: exportMeasures reads clips[0] as 8-bit, and presenterMeasures
// keeps the first clip that decodes for its CPU measure. The 2160p clip keeps 6 frames instead of
// 24 because each has four times the pixels, so the memory held is about the same as for the 1080p
// PQ clip.
const Clip clips[] = {
    {"present-1080p-sdr-frame-time", "picture-1080p-sdr.mkv",
     "ffmpeg -v error -y -f lavfi -i testsrc2=size=1920x1080:rate=30:duration=5 -pix_fmt yuv420p"
     " -colorspace bt709 -color_primaries bt709 -color_trc bt709 -c:v libx264 -preset ultrafast -crf 18 \"$OUT\"",
     150, 24},
    {"present-1080p-pq-frame-time", "picture-1080p-pq.mkv", nullptr, 150, 24},
    {"present-2160p-pq10-frame-time", "picture-2160p-pq.mkv", nullptr, 60, 6},
};

std::filesystem::path clipFile(const Clip& clip)
{
    if (clip.command)
        return makeInput(clip.file, clip.command);
    // The file name alone decides the size here, so a 4K clip without a command needs "2160" in
    // its name.
    const bool uhd = std::string(clip.file).find("2160") != std::string::npos;
    const std::string command = std::string("ffmpeg -v error -y -f lavfi -i testsrc2=size=") +
                                (uhd ? "3840x2160:rate=30:duration=2" : "1920x1080:rate=30:duration=5") +
                                " -pix_fmt yuv420p10le" + pqTags + " \"$OUT\"";
    return makeInput(clip.file, command);
}

// Gives up to count frames: fewer if time runs out, none if the file does not open. Callers have
// to check for an empty result.
std::vector<std::shared_ptr<VideoFrame>> decodeFrames(const std::filesystem::path& file, int count)
{
    VideoDecoder decoder;
    std::string error;
    std::vector<std::shared_ptr<VideoFrame>> frames;
    if (!decoder.open(file, error)) {
        std::fprintf(stderr, "bench: %s\n", error.c_str());
        return frames;
    }
    decoder.start();
    // Bounds the wait, as a clip with fewer frames than asked for would otherwise keep the loop
    // going for good.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (static_cast<int>(frames.size()) < count && std::chrono::steady_clock::now() < deadline) {
        // Null means that no frame is ready yet, so the loop sleeps briefly and asks again.
        if (auto frame = decoder.frontFrame()) {
            // The shared pointer is kept before the pop, so the frame outlives its place in the
            // decoder's queue.
            frames.push_back(frame);
            decoder.popFrame();
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }
    decoder.stop();
    return frames;
}

// Waits while running the event loop. A plain sleep would leave the window's show and expose
// events unhandled.
void settle(int milliseconds)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < milliseconds)
        QApplication::processEvents(QEventLoop::AllEvents, 10);
}

// Milliseconds per picture shown, startup excluded: presenting FRAMES in turn.
double oursPerFrame(VideoRenderer& renderer, const std::vector<std::shared_ptr<VideoFrame>>& frames, int count)
{
    // Ten untimed pictures first, to get one-time set-up out of the way. The frames must not be
    // empty, since the index is taken modulo their number.
    for (int i = 0; i < 10; ++i)
        renderer.presentFrame(*frames[i % frames.size()]);
    const auto start = std::chrono::steady_clock::now();
    // Cycles through the kept frames: 150 pictures from 24 frames are six full rounds and six
    // more.
    for (int i = 0; i < count; ++i)
        renderer.presentFrame(*frames[i % frames.size()]);
    const std::chrono::duration<double, std::milli> elapsed = std::chrono::steady_clock::now() - start;
    return elapsed.count() / count;
}

// mpv's milliseconds per picture, from two runs of different lengths so that its start-up and
// shut-down cancel out.
double mpvPerFrame(const std::filesystem::path& file, int frameCount)
{
    const std::string base = "mpv --no-config --no-audio --vo=gpu --gpu-context=x11egl --gpu-sw --untimed"
                             " --geometry=1920x1080+0+0 --autofit=1920x1080 --really-quiet ";
    // For 150 frames the runs are 30 and 148 long, for 60 frames 12 and 58. The long run stops
    // just short of the clip's end.
    const int shortRun = frameCount / 5;
    const int longRun = frameCount - 2;
    auto run = [&](int frames) {
        return CorvelaneBench::bestCommandSeconds(1, base + "--frames=" + std::to_string(frames) + " " + quote(file.string()));
    };
    const double shortSeconds = run(shortRun);
    const double longSeconds = run(longRun);
    // What both runs share drops out in the subtraction. With 150 frames, runs of 2.00 s and 4.36
    // s give 2360 ms over 118 pictures, or 20 ms each. The two lengths must differ, so frameCount
    // has to be at least 3.
    return (longSeconds - shortSeconds) * 1000.0 / (longRun - shortRun);
}

// Installs only when mpv is not found, and looks for it again afterwards, so true means that the
// command can be found.
bool haveMpv()
{
    if (std::system("command -v mpv >/dev/null 2>&1") == 0)
        return true;
    // Root needs no sudo, and a minimal system may not have it.
    const char* sudo = geteuid() == 0 ? "" : "sudo ";
    const std::string install = std::string("DEBIAN_FRONTEND=noninteractive ") + sudo +
                                "apt-get install -y -qq mpv </dev/null >/dev/null 2>&1";
    return std::system(install.c_str()) == 0 && std::system("command -v mpv >/dev/null 2>&1") == 0;
}

void presenterMeasures()
{
    const bool mpv = haveMpv();
    if (!mpv)
        std::fprintf(stderr, "bench: mpv could not be installed; presenter lines without a peer\n");
    VideoRenderer renderer;
    // The same place and size as the geometry given to mpv, so both draw as many pixels.
    renderer.move(0, 0);
    renderer.resize(1920, 1080);
    renderer.show();
    // Gives the window time to appear before the first picture is presented.
    settle(300);
    std::vector<std::shared_ptr<VideoFrame>> sdrFrames;
    for (const Clip& clip : clips) {
        const std::filesystem::path file = clipFile(clip);
        const std::vector<std::shared_ptr<VideoFrame>> frames = decodeFrames(file, clip.keep);
        // Skips a clip that could not be decoded; oursPerFrame would otherwise divide by zero.
        if (frames.empty())
            continue;
        // The machine is shared: ours and mpv take turns, and each keeps its best round.
        double ours = 1e300;
        double theirs = 1e300;
        for (int round = 0; round < 2; ++round) {
            ours = std::min(ours, oursPerFrame(renderer, frames, clip.frameCount));
            if (!mpv)
                continue;
            // Off the screen while mpv runs, so the two windows do not compete.
            renderer.hide();
            theirs = std::min(theirs, mpvPerFrame(file, clip.frameCount));
            // Shown again and settled before the next round or the next clip measures it.
            renderer.show();
            settle(100);
        }
        // Without a peer the time is printed beside 1000 / 30 = 33.3 ms, the time one picture has
        // at the clips' 30 frames per second.
        if (mpv)
            CorvelaneBench::printRatio(clip.name, ours, "mpv", theirs, "ms");
        else
            CorvelaneBench::printFigure(clip.name, ours, "ms", 1000.0 / 30);
        // Copies only the shared pointers, which keep these frames alive after the clip's own list
        // is gone.
        if (sdrFrames.empty())
            sdrFrames = frames;
    }
    if (sdrFrames.empty())
        return;
    // The presenter's own work per picture: uploads, state and calls, no raster or scan-out.
    platform::seam::setGpuRasterOff(true);
    const int count = 300;
    // CPU time rather than elapsed time, so waiting does not count.
    const double cpu = CorvelaneBench::cpuSeconds([&] {
        for (int i = 0; i < count; ++i)
            renderer.presentFrame(*sdrFrames[i % sdrFrames.size()]);
    });
    // The switch is set outside the renderer, so it is put back for whatever runs next.
    platform::seam::setGpuRasterOff(false);
    CorvelaneBench::printFigure("presenter-cpu-1080p-8bit-raster-off", cpu * 1000.0 / count, "ms", 1.0);
}

void exportMeasures()
{
    const std::vector<std::shared_ptr<VideoFrame>> frames = decodeFrames(clipFile(clips[0]), 1);
    if (frames.empty())
        return;
    // Refers into the frames list, which has to live until the end of the function.
    const VideoFrame& frame = *frames[0];
    // Filled by frameToRgb and used again below as the input of both PNG writers.
    std::vector<std::uint8_t> pixels;
    const double ours = CorvelaneBench::bestSeconds(10, [&] { frameToRgb(frame, 1920, 1080, pixels); });

    // The record's 8-bit planes are NV12 as they stand.
    SwsContext* sws = sws_getContext(frame.width, frame.height, AV_PIX_FMT_NV12, 1920, 1080, AV_PIX_FMT_BGRA,
                                     SWS_POINT, nullptr, nullptr, nullptr);
    // Four bytes per BGRA pixel, 8294400 in all.
    std::vector<std::uint8_t> theirsPixels(1920 * 1080 * 4);
    // NV12 has two planes, luma and interleaved chroma; the other two entries stay null.
    const std::uint8_t* source[4] = {frame.luma.data(), frame.chroma.data(), nullptr, nullptr};
    const int sourceStrides[4] = {frame.lumaStride, frame.chromaStride, 0, 0};
    std::uint8_t* target[4] = {theirsPixels.data(), nullptr, nullptr, nullptr};
    const int targetStrides[4] = {1920 * 4, 0, 0, 0};
    const double theirs = CorvelaneBench::bestSeconds(
        10, [&] { sws_scale(sws, source, sourceStrides, 0, frame.height, target, targetStrides); });
    sws_freeContext(sws);
    CorvelaneBench::printRatio("frame-to-rgb-1080p-time", ours * 1000, "sws_scale-point", theirs * 1000, "ms");

    const std::filesystem::path ourFile = CorvelaneBench::mediaDir() / "written-ours.png";
    const std::filesystem::path qtFile = CorvelaneBench::mediaDir() / "written-qt.png";
    const double write = CorvelaneBench::bestSeconds(
        5, [&] { writePng(platform::pathToUtf16(ourFile), 1920, 1080, pixels.data()); });
    // Wraps the pixels without copying them, so the vector must neither change nor go away while
    // the image is in use. On a little-endian machine Format_RGB32 lies in memory as blue, green,
    // red and an unused byte.
    const QImage image(pixels.data(), 1920, 1080, 1920 * 4, QImage::Format_RGB32);
    const double save = CorvelaneBench::bestSeconds(
        5, [&] { image.save(QString::fromStdString(platform::pathToUtf8(qtFile)), "PNG"); });
    CorvelaneBench::printRatio("write-png-1080p-time", write * 1000, "QImage::save", save * 1000, "ms");
}

}  // namespace

int main(int argc, char** argv)
{
    // The presenter and mpv need an X screen: without one, run again under a private Xvfb.
    const char* display = std::getenv("DISPLAY");
    // An empty DISPLAY counts as none. The variable marks the second start, so that a failing Xvfb
    // cannot make the program start itself over and over.
    if ((!display || !*display) && !std::getenv("CORVELANE_BENCH_XVFB")) {
        setenv("CORVELANE_BENCH_XVFB", "1", 1);
        // execvp needs the closing null. Only argv[0] is handed on, so arguments of the first
        // start are dropped.
        std::vector<char*> args = {const_cast<char*>("xvfb-run"), const_cast<char*>("-a"), const_cast<char*>("-s"),
                                   const_cast<char*>("-screen 0 1920x1080x24"), argv[0], nullptr};
        // Replaces this process and returns only on failure, so the two lines after it are the
        // error path.
        execvp("xvfb-run", args.data());
        std::perror("bench: xvfb-run");
        return 1;
    }
    // Set before QApplication reads it, and replaces any value already there, since the presenter
    // needs a real X window.
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    QApplication app(argc, argv);
    // Comes after QApplication, which on Unix sets the locale from the environment; numbers are
    // then formatted with a decimal point everywhere.
    std::setlocale(LC_NUMERIC, "C");
    presenterMeasures();
    exportMeasures();
    return 0;
}
