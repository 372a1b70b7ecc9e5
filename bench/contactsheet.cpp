// The contact sheet: 4 x 6 tiles of a 20-minute 1080p file with 2 s and with 10 s key-frame
// spacing, against 24 single-frame ffmpeg runs at the same times plus one run that tiles them.
#include "bench/support/Bench.h"
#include "platform/text/Paths.h"
#include "tools/contactsheet/ContactSheet.h"

#include <QGuiApplication>

#include <clocale>
#include <cstdio>
#include <string>

extern "C" {
#include <libavutil/log.h>
}

namespace {

using namespace CorvelaneBench;

constexpr int Columns = 4, Rows = 6;
// In seconds; must match the d=1200 of the encode command in main, or the peer's times no longer
// spread over the file.
constexpr double Duration = 1200.0;

// Builds one shell command, joined with && so that a failed step ends the run: make the folder,
// grab 24 frames, tile them.
std::string peerCommand(const std::filesystem::path& file)
{
    const std::string ffmpeg = "ffmpeg -hide_banner -nostdin -loglevel error -y ";
    const std::string dir = quote((mediaDir() / "sheet-peer").string());
    std::string command = "mkdir -p " + dir;
    for (int c = 0; c < Columns * Rows; ++c) {
        // The middle of each tile's share of the file: 1200 / 24 is 50 s, so the times run from 25
        // s to 1175 s.
        const double t = (c + 0.5) * Duration / (Columns * Rows);
        char name[32];
        std::snprintf(name, sizeof name, "/t%02d.png", c);
        // With -ss before -i, ffmpeg seeks in the input instead of decoding from the start.
        command += " && " + ffmpeg + "-ss " + std::to_string(t) + " -i " + quote(file.string()) +
                   " -frames:v 1 -vf scale=320:180 " + dir + name;
    }
    // The 4x6 is spelt out and has to follow Columns and Rows; %02d reads back the names t00 to
    // t23.
    return command + " && " + ffmpeg + "-i " + dir + "/t%02d.png -vf tile=4x6 " + dir + "/sheet.png";
}

void compare(const std::string& name, const std::filesystem::path& file)
{
    const double ours = bestSeconds(2, [&] {
        CorvelaneVideo::ContactSheetImage sheet;
        std::string error;
        if (!CorvelaneVideo::renderContactSheet(platform::pathToWide(file), {Columns, Rows, 320}, &sheet, &error,
                                                nullptr, {}))
            std::fprintf(stderr, "bench: %s\n", error.c_str());
    });
    const double theirs = bestCommandSeconds(2, peerCommand(file));
    printRatio(name, ours, "ffmpeg", theirs, "s");
}

}  // namespace

int main(int argc, char** argv)
{
    // Has to be set before the application object, which picks its platform plugin when
    // constructed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);  // fonts for the header and the labels
    // Comes after the application object, which may set the user's locale; a decimal comma from
    // std::to_string would spoil the peer's -ss times.
    std::setlocale(LC_NUMERIC, "C");
    av_log_set_level(AV_LOG_ERROR);
    const std::string encode = "ffmpeg -hide_banner -nostdin -loglevel error -y -f lavfi "
                               "-i testsrc2=s=1920x1080:r=25:d=1200 -c:v libx264 -preset ultrafast -crf 30 ";
    compare("contact-sheet-20min-gop2s-time",
            makeInput("sheet-gop2s.mp4", encode + "-x264-params keyint=50:min-keyint=50 \"$OUT\""));
    // 250 pictures at 25 a second are 10 s. The tile at 25 s is picture 625, 125 after the key
    // frame at 500; with 2 s spacing it is only 25 after one.
    compare("contact-sheet-20min-gop10s-time",
            makeInput("sheet-gop10s.mp4", encode + "-x264-params keyint=250:min-keyint=250 \"$OUT\""));
    return 0;
}
