// The window's snapshot of a 1080p NV12 picture to a PNG file against ffmpeg converting the same
// raw picture; the analyzer's probe against ffprobe listing the same file's format and streams,
// and the analysis text alone as a figure.
#include "bench/support/Bench.h"
#include "media/picture/VideoFrame.h"
#include "media/probe/Probe.h"
#include "tools/analysis/AnalysisReport.h"
#include "window/main/SnapshotWriter.h"

#include <QString>

#include <clocale>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

using namespace CorvelaneBench;

// The ffmpeg commands below spell out 1920x1080 themselves, so a change here must be made there
// too.
constexpr int Width = 1920, Height = 1080;
// The -y lets repeated runs overwrite the peer's PNG without a question.
const std::string ffmpeg = "ffmpeg -hide_banner -nostdin -loglevel error -y ";

// The raw NV12 file is already the frame's layout: a luma plane, then Cb/Cr pairs at half size.
CorvelaneVideo::VideoFrame nv12Frame(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    // The braces matter: with parentheses this could be read as a function declaration.
    const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    CorvelaneVideo::VideoFrame frame;
    frame.width = Width;
    frame.height = Height;
    frame.lumaStride = Width;
    // Half as many chroma pairs per row, two bytes each, makes 960 * 2 = 1920 bytes, the same as a
    // luma row.
    frame.chromaStride = Width;
    const std::size_t lumaBytes = std::size_t(Width) * Height;
    // Luma takes 2,073,600 bytes and chroma half of that, 3,110,400 together. A shorter file
    // leaves both planes empty although the size fields are set.
    if (bytes.size() >= lumaBytes * 3 / 2) {
        frame.luma.assign(bytes.begin(), bytes.begin() + lumaBytes);
        frame.chroma.assign(bytes.begin() + lumaBytes, bytes.begin() + lumaBytes * 3 / 2);
    }
    return frame;
}

void snapshotLine()
{
    const std::filesystem::path raw =
        makeInput("snapshot-1080p.nv12", ffmpeg + "-f lavfi -i testsrc2=s=1920x1080 -frames:v 1 "
                                                  "-pix_fmt nv12 -f rawvideo \"$OUT\"");
    // Loaded before the clock, so our time starts from a picture in memory, while the peer's
    // command also starts a process and reads the raw file.
    const CorvelaneVideo::VideoFrame frame = nv12Frame(raw);
    const QString ourFile = QString::fromStdString((mediaDir() / "snapshot-ours.png").string());
    const double ours = bestSeconds(5, [&] {
        if (!CorvelaneVideo::writeSnapshot(frame, ourFile))
            std::fprintf(stderr, "bench: the snapshot failed\n");
    });
    // Raw video has no header, so pixel format and size must stand before the input they describe.
    const double theirs = bestCommandSeconds(
        5, ffmpeg + "-f rawvideo -pix_fmt nv12 -s 1920x1080 -i " + quote(raw.string()) + " " +
               quote((mediaDir() / "snapshot-peer.png").string()));
    printRatio("snapshot-1080p-png-time", ours, "ffmpeg", theirs, "s");
}

void analyzerLines()
{
    const std::filesystem::path file =
        makeInput("analyzer-1080p.mkv", ffmpeg + "-f lavfi -i testsrc2=s=1920x1080:r=25:d=10 "
                                                 "-f lavfi -i sine=r=48000:d=10 -ac 2 -c:v libx264 -preset ultrafast "
                                                 "-crf 30 -c:a aac \"$OUT\"");
    CorvelaneVideo::MediaInfo info;
    // Assigned through the reference capture, so the last run's result remains for the error check
    // and for the analysis text below.
    const double probe = bestSeconds(10, [&] { info = CorvelaneVideo::probeMedia(file, true); });
    if (!info.error.empty())
        std::fprintf(stderr, "bench: probe failed: %s\n", info.error.c_str());
    const double ffprobe =
        bestCommandSeconds(10, "ffprobe -v error -show_format -show_streams " + quote(file.string()));
    printRatio("analyzer-probe-time", probe, "ffprobe", ffprobe, "s");

    // Filled in by hand, so no playback is needed; 250 frames match the clip's 10 s at 25 frames
    // per second.
    CorvelaneVideo::PlaybackStats stats;
    stats.decoder = QStringLiteral("CPU · h264");
    stats.framesShown = 250;
    stats.framesDropped = 0;
    stats.maxAvOffsetMs = 12.0;
    // One clock reading spans 200 builds, as a single one is short. The figure is per report in
    // milliseconds: 0.1 s in all would print 0.5.
    constexpr int Reports = 200;
    const double text = bestSeconds(5, [&] {
        for (int i = 0; i < Reports; ++i)
            if (CorvelaneVideo::buildAnalysisText(info, QStringLiteral("analyzer-1080p.mkv"), stats).isEmpty())
                std::fprintf(stderr, "bench: empty report\n");
    });
    printFigure("analysis-text-time", text / Reports * 1000.0, "ms", 1.0);
}

}  // namespace

int main()
{
    // Keeps the decimal point a point in the C library's number formatting and parsing.
    std::setlocale(LC_NUMERIC, "C");
    snapshotLine();
    analyzerLines();
    return 0;
}
