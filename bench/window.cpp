// The player window: from the start of the program to the first picture on screen, against mpv
// on the same clip under the same Xvfb, both timed by one observer that polls the root window
// until the clip's grey shows where the picture's centre lies; a second start's hand-off until
// the running player shows the new file, against a one-shot client that sends mpv's IPC
// "loadfile" and waits for its "file-loaded" event (a second line: for mpv's new picture on the
// screen, what ours is timed to); and the window's construction to its first show against a bare
// QMainWindow with the same style sheet. mpv is a peer only: bench/run
// installs it when missing; Xvfb comes with the test packages. The bench build's player marks
// its start-up steps on its standard error (CORVELANE_STARTUP_TRACE); the step lines give each
// mark's time since the program was started, from the run whose picture showed first.
#include "bench/support/Bench.h"
#include "bench/window_support/BenchApplication.h"
#include "window/main/MainWindow.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QMainWindow>
#include <QPixmap>
#include <QProcess>
#include <QScreen>
#include <QThread>

#include <algorithm>
#include <ctime>
#include <fstream>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

using namespace CorvelaneBench;

namespace {

constexpr int kRuns = 5;
// The centre of the picture for both players: ours at its first size, mpv given the same place.
constexpr int kProbeX = 590;
constexpr int kProbeY = 360;
const char* const kPlayerGeometry = "--geometry=1180x720+0+0";

std::string clipOf(const char* name, const char* colour)
{
    return makeInput(name, std::string("ffmpeg -v error -y -f lavfi -i color=c=") + colour +
                               ":s=640x480:r=25:d=20 -f lavfi -i sine=f=440:d=20 -pix_fmt yuv420p -c:v libx264"
                               " -preset ultrafast -c:a aac $OUT")
        .string();
}

bool near(QRgb pixel, int grey) { return std::abs(qRed(pixel) - grey) <= 8 && std::abs(qGreen(pixel) - grey) <= 8; }

// Polls the probe point of the root window until it shows GREY; seconds since CLOCK started.
double waitForGrey(const QElapsedTimer& clock, int grey, double limitSeconds)
{
    QScreen* screen = QGuiApplication::primaryScreen();
    while (clock.elapsed() < limitSeconds * 1000) {
        const QImage pixel = screen->grabWindow(0, kProbeX, kProbeY, 1, 1).toImage();
        if (!pixel.isNull() && near(pixel.pixel(0, 0), grey))
            return clock.elapsed() / 1000.0;
        QThread::msleep(5);
    }
    return limitSeconds;
}

// Shows black where the players will be, so a run never sees the last run's picture.
void clearProbe(QScreen* screen)
{
    for (int i = 0; i < 200; ++i) {
        const QImage pixel = screen->grabWindow(0, kProbeX, kProbeY, 1, 1).toImage();
        if (pixel.isNull() || !near(pixel.pixel(0, 0), 128))
            return;
        QThread::msleep(10);
    }
}

double monotonicSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<double>(now.tv_sec) + now.tv_nsec / 1e9;
}

class Program {
public:
    // ERRORS: the file the program's standard error goes to; none drops it.
    Program(const QString& path, const QStringList& arguments, const QProcessEnvironment& env,
            const QString& errors = QProcess::nullDevice())
    {
        process.setProcessEnvironment(env);
        process.setStandardOutputFile(QProcess::nullDevice());
        process.setStandardErrorFile(errors);
        started = monotonicSeconds();
        process.start(path, arguments);
        process.waitForStarted();
    }
    ~Program()
    {
        process.kill();
        process.waitForFinished();
    }
    QProcess process;
    double started = 0.0;  // monotonic seconds just before the start
};

// The start-up marks in a program's standard error, as seconds since SINCE.
using Steps = std::vector<std::pair<std::string, double>>;

Steps readSteps(const std::filesystem::path& errors, double since)
{
    Steps steps;
    std::ifstream in(errors);
    std::string word, name;
    double at = 0.0;
    while (in >> word) {
        if (word == "startup-trace:" && in >> name >> at)
            steps.emplace_back(name, at - since);
    }
    return steps;
}

// The picture can reach the screen before its presenter returns: waits up to a second for a
// mark of STEP after SINCE.
Steps readStepsUntil(const std::filesystem::path& errors, double since, const std::string& step)
{
    for (int wait = 0;; ++wait) {
        Steps steps = readSteps(errors, since);
        const bool found = std::any_of(steps.begin(), steps.end(), 
                                       [&](const auto& s) { return s.first == step && s.second >= 0.0; });
        if (found || wait == 100)
            return steps;
        QThread::msleep(10);
    }
}

std::string stepsText(const Steps& steps)
{
    std::string text;
    char item[96];
    for (const auto& [name, at] : steps) {
        std::snprintf(item, sizeof item, "%s%s %.3f", text.empty() ? "" : ", ", name.c_str(), at);
        text += item;
    }
    return text;
}

void printSteps(const std::string& name, const std::string& text)
{
    std::printf("%s: %s s\n", name.c_str(), text.empty() ? "no marks (a build without CORVELANE_STARTUP_TRACE)" : text.c_str());
    std::fflush(stdout);
}

QProcessEnvironment playerEnvironment(const std::filesystem::path& folder)
{
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder / "runtime");
    std::filesystem::permissions(folder / "runtime", std::filesystem::perms::owner_all);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("XDG_RUNTIME_DIR", QString::fromStdString((folder / "runtime").string()));
    env.insert("CORVELANE_DATA_DIR", QString::fromStdString((folder / "data").string()));
    env.insert("XDG_CONFIG_HOME", QString::fromStdString((folder / "config").string()));
    env.insert("QT_QPA_PLATFORM", "xcb");
    return env;
}

const QString ours = QStringLiteral(CORVELANE_PLAYER_PROGRAM);

std::filesystem::path errorsFile(const char* name) { return mediaDir() / name; }

QString errorsPath(const char* name) { return QString::fromStdString(errorsFile(name).string()); }

// Best time to the picture; STEPS gets the marks of that run.
double oursToFirstPicture(const std::string& clip, std::string& steps)
{
    double best = 1e9;
    for (int run = 0; run < kRuns; ++run) {
        clearProbe(QGuiApplication::primaryScreen());
        const QProcessEnvironment env = playerEnvironment(mediaDir() / "window-run");
        QElapsedTimer clock;
        clock.start();
        Program player(ours, {QString::fromStdString(clip)}, env, errorsPath("window-start.err"));
        const double seconds = waitForGrey(clock, 128, 20);
        if (seconds < best) {
            best = seconds;
            steps = stepsText(readStepsUntil(errorsFile("window-start.err"), player.started, "first-picture-presented"));
        }
    }
    return best;
}

double mpvToFirstPicture(const std::string& clip)
{
    double best = 1e9;
    for (int run = 0; run < kRuns; ++run) {
        clearProbe(QGuiApplication::primaryScreen());
        QElapsedTimer clock;
        clock.start();
        Program player("mpv", {"--no-config", "--ao=null", "--vo=x11", kPlayerGeometry, QString::fromStdString(clip)},
                       QProcessEnvironment::systemEnvironment());
        best = std::min(best, waitForGrey(clock, 128, 20));
    }
    return best;
}

// A second start hands the dark clip to a player that shows the grey one. STEPS gets the
// sender's marks and the receiver's from then on, of the best run.
double oursHandOff(const std::string& grey, const std::string& dark, std::string& steps)
{
    double best = 1e9;
    for (int run = 0; run < kRuns; ++run) {
        const QProcessEnvironment env = playerEnvironment(mediaDir() / "window-run");
        QElapsedTimer clock;
        clock.start();
        Program first(ours, {QString::fromStdString(grey)}, env, errorsPath("window-receiver.err"));
        waitForGrey(clock, 128, 20);
        QThread::msleep(300);
        clock.restart();
        Program second(ours, {QString::fromStdString(dark)}, env, errorsPath("window-sender.err"));
        const double seconds = waitForGrey(clock, 64, 20);
        if (seconds < best) {
            best = seconds;
            Steps received;
            for (const auto& step :
                 readStepsUntil(errorsFile("window-receiver.err"), second.started, "first-picture-presented"))
                if (step.second >= 0.0)
                    received.push_back(step);
            steps = "sender " + stepsText(readSteps(errorsFile("window-sender.err"), second.started)) +
                    "; receiver " + stepsText(received);
        }
    }
    return best;
}

int connectIpc(const std::string& path)
{
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path.c_str());
    for (int i = 0; i < 500; ++i) {
        if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0)
            return fd;
        QThread::msleep(10);
    }
    close(fd);
    return -1;
}

// mpv's best times from sending "loadfile" to its "file-loaded" event and to the new picture on
// the screen, which is what ours is timed to.
struct PeerHandOff {
    double loaded = 1e9;
    double picture = 1e9;
};

PeerHandOff mpvHandOff(const std::string& grey, const std::string& dark)
{
    const std::string socketPath = (mediaDir() / "mpv-window.sock").string();
    PeerHandOff best;
    for (int run = 0; run < kRuns; ++run) {
        QElapsedTimer clock;
        clock.start();
        Program player("mpv",
                       {"--no-config", "--ao=null", "--vo=x11", kPlayerGeometry, "--idle=yes",
                        QString::fromStdString("--input-ipc-server=" + socketPath), QString::fromStdString(grey)},
                       QProcessEnvironment::systemEnvironment());
        waitForGrey(clock, 128, 20);
        QThread::msleep(300);
        clock.restart();
        const int fd = connectIpc(socketPath);
        if (fd < 0)
            continue;
        // The clips' paths hold no quote or backslash, so they stand in JSON as they are.
        const std::string command = "{ \"command\": [\"loadfile\", \"" + dark + "\"] }\n";
        if (write(fd, command.data(), command.size()) < 0) {
            close(fd);
            continue;
        }
        std::string answer;
        char buffer[4096];
        while (answer.find("\"file-loaded\"") == std::string::npos) {
            const ssize_t got = read(fd, buffer, sizeof buffer);
            if (got <= 0)
                break;
            answer.append(buffer, static_cast<std::size_t>(got));
        }
        best.loaded = std::min(best.loaded, clock.elapsed() / 1000.0);
        best.picture = std::min(best.picture, waitForGrey(clock, 64, 20));
        close(fd);
    }
    return best;
}

double constructionToShow(const std::function<QWidget*()>& make)
{
    return bestSeconds(kRuns, [&] {
        QWidget* window = make();
        window->show();
        QCoreApplication::processEvents();
        delete window;
    });
}

}  // namespace

int main(int argc, char** argv)
{
    // One Xvfb of our own, so both players and the observer share a screen and nothing else. It
    // picks a free display and names it once it takes connections: runs beside others never meet.
    QProcess server;
    server.start("Xvfb", {"-displayfd", "1", "-screen", "0", "1920x1080x24", "-nolisten", "tcp"});
    QByteArray number;
    while (!number.endsWith('\n') && server.waitForReadyRead(10000))
        number += server.readAllStandardOutput();
    if (number.trimmed().isEmpty()) {
        std::fprintf(stderr, "window: Xvfb cannot start\n");
        return 1;
    }
    const std::string display = ":" + number.trimmed().toStdString();
    setenv("DISPLAY", display.c_str(), 1);
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    setenv("CORVELANE_DATA_DIR", (mediaDir() / "window-inproc").c_str(), 1);
    QApplication app(argc, argv);
    prepareWindowBenchApplication(app);

    const std::string grey = clipOf("window-grey.mkv", "0x808080");
    const std::string dark = clipOf("window-dark.mkv", "0x404040");
    std::string startSteps;
    printRatio("window-start-to-first-picture-time", oursToFirstPicture(grey, startSteps), "mpv",
               mpvToFirstPicture(grey), "s");
    printSteps("window-start-steps", startSteps);
    std::string handOffSteps;
    const double handOff = oursHandOff(grey, dark, handOffSteps);
    const PeerHandOff peer = mpvHandOff(grey, dark);
    printRatio("window-hand-off-time", handOff, "mpv-ipc", peer.loaded, "s");
    // The same measure on both sides: until the new picture is on the screen.
    printRatio("window-hand-off-to-picture-time", handOff, "mpv-ipc-picture", peer.picture, "s");
    printSteps("window-hand-off-steps", handOffSteps);
    printRatio("window-construction-to-show-time",
               constructionToShow([] { return new CorvelaneVideo::MainWindow; }), "bare-QMainWindow",
               constructionToShow([] {
                   auto* bare = new QMainWindow;
                   bare->resize(1180, 720);
                   return bare;
               }),
               "s");
    server.terminate();
    server.waitForFinished();
    return 0;
}
