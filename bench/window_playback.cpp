// The player window playing and paused, against mpv beside it: a 1080p H.264 clip plays in the
// main window (1180 x 720) while `mpv --no-config --vo=x11 --ao=null` plays it in a window of the
// same size on the same Xvfb screen, both at once, so the machine's load falls on both alike;
// each side's CPU seconds over 30 s after a start-up of 5 s. Then both pause (mpv is started again
// with --pause) and the same is measured for 30 s, with our share of a core as a figure. The clip
// has no sound, so neither side decodes any. mpv is a peer only: bench/run installs it when
// missing; Xvfb comes with the test packages.
#include "bench/support/Bench.h"
#include "bench/window_support/BenchApplication.h"
#include "playback/controller/PlaybackController.h"
#include "window/main/MainWindow.h"

#include <QApplication>
#include <QEventLoop>
#include <QProcess>
#include <QThread>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <unistd.h>

using namespace CorvelaneBench;

namespace {

constexpr double kSettleSeconds = 5.0;
constexpr double kSeconds = 30.0;

std::string clip()
{
    return makeInput("window-playback-1080p30-60s.mp4",
                     "ffmpeg -v error -y -f lavfi -i testsrc2=size=1920x1080:rate=30:duration=60 -pix_fmt yuv420p"
                     " -c:v libx264 -preset veryfast -crf 20 -g 60 -an \"$OUT\"");
}

// A display number no other X server holds.
int freeDisplay()
{
    for (int display = 90; display < 200; ++display) {
        if (!std::filesystem::exists("/tmp/.X" + std::to_string(display) + "-lock"))
            return display;
    }
    return 199;
}

double ticksToSeconds(long long ticks)
{
    return static_cast<double>(ticks) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// User + system CPU seconds of one task's stat line.
double statSeconds(const std::string& path, std::string* name = nullptr)
{
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);
    const std::size_t open = line.find('(');
    const std::size_t close = line.rfind(')');
    if (open == std::string::npos || close == std::string::npos)
        return 0.0;
    if (name)
        *name = line.substr(open + 1, close - open - 1);
    std::istringstream fields(line.substr(close + 2));
    std::string field;
    long long utime = 0, stime = 0;
    for (int i = 0; i < 13 && fields >> field; ++i) {
        if (i == 11)
            utime = std::stoll(field);
        if (i == 12)
            stime = std::stoll(field);
    }
    return ticksToSeconds(utime + stime);
}

// Nanosecond CPU time of every thread of PID (its tasks' schedstat): a paused peer uses less
// than the 10 ms ticks of its stat line.
double processSeconds(qint64 pid)
{
    const std::string tasksPath = "/proc/" + std::to_string(pid) + "/task";
    double total = 0.0;
    DIR* tasks = opendir(tasksPath.c_str());
    if (!tasks)
        return 0.0;
    while (const dirent* entry = readdir(tasks)) {
        if (entry->d_name[0] == '.')
            continue;
        std::ifstream in(tasksPath + "/" + entry->d_name + "/schedstat");
        long long onCpu = 0;
        if (in >> onCpu)
            total += static_cast<double>(onCpu) * 1e-9;
    }
    closedir(tasks);
    return total;
}

double ourSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_utime.tv_usec * 1e-6 + usage.ru_stime.tv_sec + usage.ru_stime.tv_usec * 1e-6;
}

// Our rasterizer threads' CPU seconds (the software GL's "llvmpipe-N" threads).
double rasterizerSeconds()
{
    double total = 0.0;
    DIR* tasks = opendir("/proc/self/task");
    if (!tasks)
        return 0.0;
    while (const dirent* entry = readdir(tasks)) {
        if (entry->d_name[0] == '.')
            continue;
        std::string name;
        const double seconds = statSeconds(std::string("/proc/self/task/") + entry->d_name + "/stat", &name);
        if (name.rfind("llvmpipe", 0) == 0)
            total += seconds;
    }
    closedir(tasks);
    return total;
}

// The event loop as the program runs it: asleep until something is due.
void runEvents(double seconds)
{
    QEventLoop loop;
    QTimer::singleShot(static_cast<int>(seconds * 1000), &loop, &QEventLoop::quit);
    loop.exec();
}

class Mpv {
public:
    explicit Mpv(const QStringList& extra)
    {
        process.setStandardOutputFile(QProcess::nullDevice());
        process.setStandardErrorFile(QProcess::nullDevice());
        process.start("mpv", QStringList{"--no-config", "--vo=x11", "--ao=null", "--geometry=1180x720+1200+0"} + extra);
        process.waitForStarted();
    }
    ~Mpv()
    {
        process.kill();
        process.waitForFinished();
    }
    double seconds() const { return processSeconds(process.processId()); }
    QProcess process;
};

struct Span {
    double ours = 0.0;
    double rasterizer = 0.0;
    double mpv = 0.0;
};

// Both sides' CPU over kSeconds of the event loop, after kSettleSeconds.
Span measure(const Mpv& mpv)
{
    runEvents(kSettleSeconds);
    const double ours = ourSeconds();
    const double raster = rasterizerSeconds();
    const double theirs = mpv.seconds();
    runEvents(kSeconds);
    return {ourSeconds() - ours, rasterizerSeconds() - raster, mpv.seconds() - theirs};
}

}  // namespace

int main(int argc, char** argv)
{
    const std::string display = ":" + std::to_string(freeDisplay());
    QProcess server;
    server.start("Xvfb", {QString::fromStdString(display), "-screen", "0", "2400x800x24", "-nolisten", "tcp"});
    if (!server.waitForStarted()) {
        std::fprintf(stderr, "window_playback: Xvfb cannot start\n");
        return 1;
    }
    QThread::msleep(800);
    setenv("DISPLAY", display.c_str(), 1);
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    const std::filesystem::path data = mediaDir() / "window-playback-data";
    std::filesystem::remove_all(data);
    setenv("CORVELANE_DATA_DIR", data.c_str(), 1);
    QApplication app(argc, argv);
    prepareWindowBenchApplication(app);

    const std::string file = clip();
    auto* window = new CorvelaneVideo::MainWindow;
    window->setGeometry(0, 0, 1180, 720);
    window->show();
    QCoreApplication::processEvents();
    Span playing;
    {
        Mpv mpv({QString::fromStdString(file)});
        window->openFile(QString::fromStdString(file));
        playing = measure(mpv);
    }
    Span paused;
    {
        window->controller->pause();
        Mpv mpv({"--pause", QString::fromStdString(file)});
        paused = measure(mpv);
    }
    delete window;

    printRatio("window-playing-1080p-30s-cpu", playing.ours, "mpv-x11", playing.mpv, "s");
    // Its goal: what the rasterizer may take for ours to cost what mpv does.
    printFigure("window-playing-1080p-30s-cpu-rasterizer", playing.rasterizer, "s",
                playing.mpv - (playing.ours - playing.rasterizer));
    printRatio("window-paused-30s-cpu", paused.ours, "mpv-x11-paused", paused.mpv, "s");
    printFigure("window-paused-30s-core-share", 100.0 * paused.ours / kSeconds, "%", 1.0);
    server.terminate();
    server.waitForFinished();
    return 0;
}
