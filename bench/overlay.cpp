// Subtitle painting against libass: painting a two-line cue into a 1080p overlay, the same cue
// again and a new cue every time (ours: the CPU time of one renderSubtitleOverlay; peer: the CPU
// time per frame of ffmpeg's "subtitles" filter on a 1080p BGRA stream). Both are medians of
// several runs, and the peer's is the difference between a long and a short run, each less the
// same stream without the filter, so its start-up (font discovery, the first rendering) does not
// count. And the renderer's cost of
// one tick's setSubtitleTime on a 5000-cue track while the active cue stays the same.
#include "bench/support/Bench.h"

#include "media/subtitles/SubtitleParser.h"
#include "media/subtitles/SubtitleTrack.h"
#include "render/overlay/SubtitleOverlay.h"
#include "render/settings/SubtitleAppearance.h"
#include "render/widget/VideoRenderer.h"
#include "platform/gpu/TestSeam.h"
#include "tests/support/CueTracks.h"
#include "tests/support/TestFrames.h"

#include <QApplication>

#include <algorithm>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <vector>

namespace {

using namespace CorvelaneBench;
using namespace CorvelaneVideo;

constexpr int paintsPerRun = 100;
constexpr int paintRuns = 5;
constexpr int shortFrames = 100;
constexpr int longFrames = 500;
constexpr int framesPerSecond = 25;

const char* scriptHead =
    "[Script Info]\nScriptType: v4.00+\nPlayResX: 1920\nPlayResY: 1080\n\n"
    "[V4+ Styles]\nFormat: Name, Fontname, Fontsize, PrimaryColour, SecondaryColour, OutlineColour, "
    "BackColour, Bold, Italic, Underline, StrikeOut, ScaleX, ScaleY, Spacing, Angle, BorderStyle, "
    "Outline, Shadow, Alignment, MarginL, MarginR, MarginV, Encoding\n"
    "Style: Default,DejaVu Sans,64,&H00FFFFFF,&H000000FF,&H00000000,&H80000000,0,0,0,0,100,100,0,0,1,"
    "3,1,2,60,60,50,1\n\n"
    "[Events]\nFormat: Layer, Start, End, Style, Name, MarginL, MarginR, MarginV, Effect, Text\n";

std::string assTime(int centiseconds)
{
    char text[32];
    std::snprintf(text, sizeof text, "%d:%02d:%02d.%02d", centiseconds / 360000, centiseconds / 6000 % 60,
                  centiseconds / 100 % 60, centiseconds % 100);
    return text;
}

std::string dialogue(int startCs, int endCs, const std::string& tag)
{
    std::string line = "Dialogue: 0,";
    line += assTime(startCs);
    line += ',';
    line += assTime(endCs);
    line += ",Default,,0,0,0,,The quick brown fox jumps over the lazy dog,";
    line += tag;
    line += "\\Nand {\\i1}keeps running{\\i0} until the end of the line\n";
    return line;
}

// One cue for a minute; or, for NEWCUES, a cue of its own text for every frame.
std::string cueScript(bool newCues)
{
    std::string script = scriptHead;
    if (!newCues)
        return script + dialogue(0, 6000, "");
    const int frameCs = 100 / framesPerSecond;
    for (int k = 0; k < std::max(longFrames, 1 + paintRuns * paintsPerRun); ++k)
        script += dialogue(k * frameCs, (k + 1) * frameCs, std::string(" ").append(std::to_string(k)));
    return script;
}

std::filesystem::path scriptFile(const std::string& name, const std::string& script)
{
    const std::filesystem::path path = mediaDir() / name;
    std::ofstream(path, std::ios::binary) << script;
    return path;
}

double medianOf(int runs, const std::function<double()>& measure)
{
    std::vector<double> values;
    for (int i = 0; i < runs; ++i)
        values.push_back(measure());
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// CPU seconds the filter adds to a run of FRAMES pictures.
double filterCpuSeconds(const std::filesystem::path& ass, int frames)
{
    const std::string source = "ffmpeg -v error -nostdin -f lavfi -i color=c=black:s=1920x1080:r="
        + std::to_string(framesPerSecond) + ":d=" + std::to_string(frames / framesPerSecond) + ",format=bgra -threads 1 ";
    const double plain = commandCpuSeconds(source + "-f null -");
    const double filtered = commandCpuSeconds(source + "-vf " + quote("subtitles=" + ass.string()) + " -f null -");
    return filtered - plain;
}

// Ours: the CPU time of one painting. With NEWCUES every painting shows a cue not painted before,
// else the same cue again.
void benchPaint(const std::string& name, bool newCues)
{
    const std::string script = cueScript(newCues);
    const std::filesystem::path ass = scriptFile(newCues ? "overlay-new-cues.ass" : "overlay-two-lines.ass", script);
    SubtitleTrackData track;
    if (!parseSubtitleText(script, track) || track.cues.empty()) {
        std::fprintf(stderr, "overlay: the cue script did not parse\n");
        return;
    }
    const SubtitleAppearance appearance;
    OverlayImage image;
    const double frame = 1.0 / framesPerSecond;
    int painting = 0;
    const auto paintNext = [&] {
        const double t = newCues ? (painting + 0.5) * frame : 1.0;
        renderSubtitleOverlay(track, t, 1920, 1080, image, appearance, nullptr, nullptr);
        ++painting;
    };
    // The first painting loads the fonts, as the peer's first frame does.
    paintNext();
    const double ours = medianOf(paintRuns, [&] {
        return cpuSeconds([&] {
            for (int i = 0; i < paintsPerRun; ++i)
                paintNext();
        }) / paintsPerRun;
    });
    const double theirs = medianOf(3, [&] {
        const double perFrame = (filterCpuSeconds(ass, longFrames) - filterCpuSeconds(ass, shortFrames))
            / (longFrames - shortFrames);
        return std::max(perFrame, 1e-9);
    });
    printRatio(name, ours * 1e3, "libass", theirs * 1e3, "ms");
}

void benchSubtitleTime()
{
    const auto track = CorvelaneTest::numberedCueTrack(5000);
    // Only the renderer's own work counts: the stand-in device draws and presents nothing.
    platform::seam::setGpuRasterOff(true);
    VideoRenderer renderer;
    renderer.resize(1280, 720);
    renderer.show();
    QCoreApplication::processEvents();
    renderer.presentFrame(CorvelaneTest::uniformFrame(64, 36, CorvelaneTest::Ycc{16, 128, 128}));
    renderer.setSubtitleTrack(track);
    renderer.setSubtitleTime(5000.2);
    if (!platform::seam::swapChainOf(reinterpret_cast<win::HWND>(renderer.winId()))) {
        std::fprintf(stderr, "overlay: the renderer has no presenter here (no window system?)\n");
        return;
    }
    constexpr int calls = 200000;
    const double seconds = bestSeconds(5, [&] {
        for (int k = 0; k < calls; ++k)
            renderer.setSubtitleTime(5000.2 + k * 1e-6);
    });
    printFigure("subtitle-time-5000-cues", seconds / calls * 1e6, "us", 5.0);
}

// The renderer needs a real window: that measure runs in a second process of this program on
// an X server of its own.
void benchSubtitleTimeUnderXvfb()
{
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe");
    const std::string command = "xvfb-run -a -s '-screen 0 1920x1080x24' env QT_QPA_PLATFORM=xcb " + quote(self.string())
        + " --subtitle-time 2>/dev/null";
    if (std::system(command.c_str()) != 0)
        std::fprintf(stderr, "overlay: the renderer measure did not run\n");
}

}  // namespace

int main(int argc, char** argv)
{
    const bool subtitleTime = argc > 1 && std::string(argv[1]) == "--subtitle-time";
    if (!subtitleTime)
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    if (subtitleTime) {
        benchSubtitleTime();
        return 0;
    }
    benchPaint("subtitle-paint-1080p-two-lines-time", false);
    benchPaint("subtitle-paint-1080p-two-lines-new-cue-time", true);
    std::fflush(stdout);
    benchSubtitleTimeUnderXvfb();
    return 0;
}
