// The multi-view window with six 1080p25 tiles for 30 s under an Xvfb of its own: the pictures
// each tile showed and dropped and the CPU seconds of the whole run, against six mpv windows on
// the same clip at the same places, their drops read by a script at each file's end. Both run
// as this machine allows: without a sound card neither plays sound. mpv is a peer only:
// bench/run installs it when missing; Xvfb comes with the test packages.
#include "bench/support/Bench.h"
#include "playback/controller/PlaybackController.h"
#include "platform/text/Paths.h"
#include "tools/dialogs/MultiViewWindow.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QThread>

#include <clocale>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

using namespace CorvelaneBench;
using CorvelaneVideo::MultiViewWindow;
using CorvelaneVideo::PlaybackController;

namespace {

// Starts a private X server, plays the clip in six tiles of the multi-view window inside this
// process, then in six mpv processes on the same display, one side after the other. Both sides
// return Figures, which main prints per tile and as totals. The display must be up and named in
// the environment before QApplication is built, and the server is stopped after both sides have
// finished.
constexpr int kTiles = 6;
// Used for the deadline in ours(); the clip's own length is written out in its ffmpeg command, so
// the two have to change together.
constexpr double kSeconds = 30.0;
const char* const kName = "multiview-six-1080p25-30s";

// The two vectors run in parallel, one entry per tile or mpv process, and perTile indexes both by
// the length of shown. Whoever fills one must fill the other.
struct Figures {
    double cpuSeconds = 0.0;
    std::vector<long long> shown;
    std::vector<long long> dropped;
    long long droppedTotal() const
    {
        long long total = 0;
        for (long long count : dropped)
            total += count;
        return total;
    }
};

// 30 s at 25 pictures a second gives each tile 750 pictures to show or drop.
std::string clip()
{
    return makeInput("multiview-1080p25-30s.mp4",
                     "ffmpeg -v error -y -f lavfi -i testsrc2=size=1920x1080:rate=25:duration=30"
                     " -f lavfi -i sine=frequency=440:sample_rate=48000:duration=30 -ac 2 -pix_fmt yuv420p"
                     " -c:v libx264 -preset veryfast -crf 20 -g 50 -c:a aac -b:a 192k -shortest -f mp4 \"$OUT\"")
        .string();
}

// A tile without a controller counts as ended, so an empty tile cannot hold up the wait in ours().
bool allEnded(const MultiViewWindow& window)
{
    for (int i = 0; i < window.tileCount(); ++i) {
        const PlaybackController* controller = window.tile(i).controller.get();
        if (controller && controller->state != PlaybackController::Ended)
            return false;
    }
    return true;
}

// Building the window and opening the files count towards the CPU time. The window is deleted
// after the measurement, because the picture counters are read from its controllers first.
Figures ours(const std::string& file)
{
    Figures figures;
    MultiViewWindow* window = nullptr;
    figures.cpuSeconds = cpuSeconds([&] {
        window = new MultiViewWindow(nullptr, {});
        window->setGeometry(0, 0, 1920, 1080);
        window->show();
        window->setWindowCount(kTiles);
        for (int i = 0; i < kTiles; ++i)
            window->loadIntoTile(i, platform::pathToWide(platform::pathFromUtf8(file)), 0.0);
        window->playAll();
        QElapsedTimer clock;
        clock.start();
        // A tile that does not reach Ended stops the wait after (30 + 30) * 1000 = 60000 ms. Each
        // pass handles events for at most 20 ms before the states and the clock are checked again.
        while (!allEnded(*window) && clock.elapsed() < (kSeconds + 30.0) * 1000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    });
    for (int i = 0; i < window->tileCount(); ++i) {
        const PlaybackController* controller = window->tile(i).controller.get();
        // A missing controller adds zeros rather than being skipped, so entry i still belongs to
        // tile i.
        figures.shown.push_back(controller ? controller->picturesShown : 0);
        figures.dropped.push_back(controller ? controller->picturesDropped : 0);
    }
    delete window;
    return figures;
}

// Each mpv appends "VO-DROPS DECODER-DROPS FRAME" when its file ends.
std::string dropScript(const std::filesystem::path& counts)
{
    const std::filesystem::path script = mediaDir() / "multiview-drops.lua";
    // The temporary stream closes at the end of this statement, so the script is complete on disk
    // before mpv loads it. The hook runs before mpv unloads the file, while its counters can still
    // be read. Six processes share the counts file, which is why it is opened for appending.
    std::ofstream(script) << "mp.add_hook('on_unload', 50, function()\n"
                          << "  local f = io.open(" << quote(counts.string()) << ", 'a')\n"
                          << "  f:write(string.format('%s %s %s\\n', mp.get_property('frame-drop-count', '0'),\n"
                          << "    mp.get_property('decoder-frame-drop-count', '0'),\n"
                          << "    mp.get_property('estimated-frame-number', '0')))\n"
                          << "  f:close()\n"
                          << "end)\n";
    return script.string();
}

Figures mpv(const std::string& file)
{
    const std::filesystem::path counts = mediaDir() / "multiview-drops.txt";
    // The script appends, so lines from an earlier run would otherwise be read as extra tiles.
    std::filesystem::remove(counts);
    const std::string script = dropScript(counts);
    std::string command = "(";
    for (int i = 0; i < kTiles; ++i) {
        // Lays the windows out as three columns and two rows that fill 1920x1080: window 4 gets
        // 640x540+640+540.
        const std::string geometry = "640x540+" + std::to_string(640 * (i % 3)) + "+" + std::to_string(540 * (i / 3));
        command += "mpv --no-config --hwdec=no --mute --geometry=" + geometry + " --script=" + quote(script) + " " +
                   quote(file) + " & ";
    }
    // Each mpv runs in the background; wait keeps the shell alive until all six have ended, so the
    // counts are written before they are read below.
    command += "wait)";
    Figures figures;
    figures.cpuSeconds = commandCpuSeconds(command);
    std::ifstream in(counts);
    long long voDrops = 0, decoderDrops = 0, frame = 0;
    // Lines arrive in the order the players finished, not by window position. A line "3 1 749"
    // gives 4 dropped and 749 - 3 = 746 shown.
    while (in >> voDrops >> decoderDrops >> frame) {
        figures.dropped.push_back(voDrops + decoderDrops);
        figures.shown.push_back(frame - voDrops);
    }
    return figures;
}

// Two tiles with 746 shown and 4 dropped, then 750 and 0, read "746/4 750/0".
std::string perTile(const Figures& figures)
{
    std::ostringstream text;
    for (std::size_t i = 0; i < figures.shown.size(); ++i)
        text << (i ? " " : "") << figures.shown[i] << "/" << figures.dropped[i];
    return text.str();
}

// A display number no other X server holds.
int freeDisplay()
{
    for (int display = 90; display < 200; ++display) {
        // An X server on display :90 keeps /tmp/.X90-lock, so a number without such a file is
        // taken as free.
        if (!std::filesystem::exists("/tmp/.X" + std::to_string(display) + "-lock"))
            return display;
    }
    return 199;
}

}  // namespace

int main(int argc, char** argv)
{
    const std::string display = ":" + std::to_string(freeDisplay());
    QProcess server;
    server.start("Xvfb", {QString::fromStdString(display), "-screen", "0", "1920x1080x24", "-nolisten", "tcp"});
    if (!server.waitForStarted()) {
        std::fprintf(stderr, "multiview: Xvfb cannot start\n");
        return 1;
    }
    // waitForStarted tells only that the process runs; the pause gives the server time to accept
    // connections before Qt connects.
    QThread::msleep(800);
    // Both variables must be set before QApplication, which picks its platform and display while
    // being constructed. The mpv processes inherit DISPLAY and so open on the same server.
    setenv("DISPLAY", display.c_str(), 1);
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    QApplication app(argc, argv);
    // QApplication adopts the user's locale on Unix, so this has to come after it to keep the
    // decimal point in number parsing and printing.
    std::setlocale(LC_NUMERIC, "C");
    QCoreApplication::setOrganizationName("Corvelane");
    QCoreApplication::setApplicationName("CorvelaneVideoBench");

    const std::string file = clip();
    const Figures mine = ours(file);
    const Figures theirs = mpv(file);
    std::printf("%s: pictures shown/dropped per tile: ours %s, mpv %s\n", kName, perTile(mine).c_str(),
                perTile(theirs).c_str());
    printFigure(std::string(kName) + "-dropped", double(mine.droppedTotal()), "pictures", double(theirs.droppedTotal()));
    printRatio(std::string(kName) + "-cpu", mine.cpuSeconds, "mpv", theirs.cpuSeconds, "s");
    server.terminate();
    server.waitForFinished();
    return 0;
}
