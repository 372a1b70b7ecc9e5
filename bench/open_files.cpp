// The player window opening 500 files one after another, each played a moment, as a user goes
// through a folder: resident memory, threads and open file handles after the 500th file against
// after the 50th. Offscreen, on virtual sound endpoints; no peer program.
#include "bench/support/Bench.h"
#include "bench/window_support/BenchApplication.h"
#include "platform/audio/VirtualEndpoints.h"
#include "window/main/MainWindow.h"

#include "playback/controller/PlaybackController.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QSettings>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

using namespace CorvelaneBench;
namespace fs = std::filesystem;

namespace {


struct Usage {
    double residentMiB = 0;
    int threads = 0;
    int handles = 0;
};

Usage usageNow()
{
    Usage usage;
    std::ifstream status("/proc/self/status");
    std::string key;
    while (status >> key) {
        if (key == "VmRSS:") {
            double kib = 0;
            status >> kib;
            usage.residentMiB = kib / 1024.0;
        } else if (key == "Threads:") {
            status >> usage.threads;
        }
    }
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator("/proc/self/fd"))
        ++usage.handles;
    return usage;
}

// Runs the event loop for MS milliseconds.
void runFor(int ms)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(1);
    }
}

// Lets each file play until its clock has moved (at most 3 s), then a little more.
void playAWhile(CorvelaneVideo::MainWindow& window)
{
    QElapsedTimer clock;
    clock.start();
    while (window.controller->position() < 0.2 && clock.elapsed() < 3000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(1);
    }
    runFor(50);
}

}  // namespace

int main(int argc, char** argv)
{
    // bench_open_files [FILES]: 500 unless told, the early count at a tenth of them.
    const int kFiles = argc > 1 ? std::max(10, std::atoi(argv[1])) : 500;
    const int kEarly = kFiles / 10;
    const fs::path root = mediaDir() / "open-files";
    useOffscreenBenchFolders(root);
    QApplication app(argc, argv);
    prepareWindowBenchApplication(app);
    QSettings().clear();
    installBenchSpeakers();

    const fs::path clip = makeInput("open-files-clip.mkv",
                                    "ffmpeg -nostdin -y -f lavfi -i testsrc2=s=640x360:r=25:d=4 -f lavfi -i "
                                    "sine=f=440:r=48000:d=4 -c:v libx264 -preset ultrafast -c:a aac \"$OUT\"");
    std::vector<fs::path> files;
    for (int i = 0; i < kFiles; ++i) {
        const fs::path file = root / "videos" / ("clip " + std::to_string(i) + ".mkv");
        if (!fs::exists(file)) {
            fs::create_directories(file.parent_path());
            fs::copy_file(clip, file);
        }
        files.push_back(file);
    }

    Usage early;
    Usage late;
    {
        CorvelaneVideo::MainWindow window;
        window.show();
        runFor(200);
        for (int i = 0; i < kFiles; ++i) {
            if (!window.openFile(QString::fromStdString(files[i].string())))
                std::fprintf(stderr, "bench: %s did not open\n", files[i].c_str());
            playAWhile(window);
            if (i + 1 == kEarly)
                early = usageNow();
        }
        late = usageNow();
    }
    const std::string name = "window-" + std::to_string(kFiles) + "-files-";
    const std::string peer = "after-" + std::to_string(kEarly) + "-files";
    printRatio(name + "resident-memory", late.residentMiB, peer, early.residentMiB, "MiB");
    printRatio(name + "threads", late.threads, peer, early.threads, "threads");
    printRatio(name + "open-handles", late.handles, peer, early.handles, "handles");
    win::virtualaudio::uninstall();
    return 0;
}
