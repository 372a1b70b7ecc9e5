// The playback controller in real time on 1080p H.264 with AAC sound, headless (a sink that
// keeps nothing, a sound output that takes its 10 ms periods at real-time pace and drops them):
// the duration of its 4 ms tick, timed from outside around the tick's timer; the CPU seconds of
// playing a 60 s 1080p30 file to its end against mpv with null outputs on the same file, once
// with the default sound settings (the limiter on) and once with every sound stage off, as mpv
// plays; and exact seeks, from the call to the first picture shown, against mpv's exact seek
// driven through its IPC socket (until its playback-restart event), on the same 50 targets. mpv
// is a peer only: bench/run installs it when missing.
#include "bench/support/Bench.h"
#include "playback/controller/PlaybackController.h"
#include "tests/fakes/FakeSoundOutput.h"
#include "platform/text/Paths.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <mutex>
#include <optional>
#include <random>
#include <sstream>
#include <signal.h>
#include <spawn.h>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <time.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

using namespace Corvelane;
using namespace CorvelaneVideo;
using Clock = std::chrono::steady_clock;
using CorvelaneTest::FakeSoundOutput;

constexpr int playSeconds = 60;
constexpr int seekTargets = 50;
constexpr unsigned seekSeed = 20261226;

const char* const playCommand =
    "ffmpeg -v error -y -f lavfi -i testsrc2=size=1920x1080:rate=30:duration=60"
    " -f lavfi -i sine=frequency=440:sample_rate=48000:duration=60 -ac 2 -pix_fmt yuv420p"
    " -c:v libx264 -preset veryfast -crf 20 -g 60 -c:a aac -b:a 192k -shortest -f mp4 \"$OUT\"";
// Key frames every 10 s only: an exact seek decodes up to 300 pictures before the one it shows.
const char* const seekCommand =
    "ffmpeg -v error -y -f lavfi -i testsrc2=size=1920x1080:rate=30:duration=60"
    " -f lavfi -i sine=frequency=440:sample_rate=48000:duration=60 -ac 2 -pix_fmt yuv420p"
    " -c:v libx264 -preset veryfast -crf 20 -g 300 -keyint_min 300 -sc_threshold 0"
    " -c:a aac -b:a 192k -shortest -f mp4 \"$OUT\"";

// Keeps no picture: it only counts them and notes the last one's time.
class NullSink : public IVideoSink {
public:
    void presentFrame(const VideoFrame& frame) override
    {
        ++pictures;
        lastTime = frame.time;
        lastAt = Clock::now();
        if (onPicture)
            onPicture();
    }
    void clearPicture() override {}
    void setSubtitleTrack(std::shared_ptr<SubtitleTrackData>) override {}
    void setSubtitleTime(double) override {}

    long pictures = 0;
    double lastTime = -1.0;
    Clock::time_point lastAt;
    std::function<void()> onPicture;
};

// Times each run of the controller's 4 ms tick: the tick's timer event starts the clock (an event
// filter sees it before the timer emits), a slot connected after the controller's stops it.
class TickTimer : public QObject {
public:
    TickTimer(PlaybackController& controller, const NullSink& sink) : sink_(sink)
    {
        for (QTimer* timer : controller.findChildren<QTimer*>())
            if (timer->interval() == 4 && timer->timerType() == Qt::PreciseTimer)
                tickTimer_ = timer;
        if (!tickTimer_) {
            std::fprintf(stderr, "bench: the controller's tick timer was not found\n");
            std::exit(1);
        }
        // Room for every tick of the file, so no tick pays for a vector's growth.
        for (std::vector<double>* v : {&durationsMs, &withPicture, &withoutPicture, &cpuMs})
            v->reserve(std::size_t(playSeconds + 20) * 250);
        tickTimer_->installEventFilter(this);
        QObject::connect(tickTimer_, &QTimer::timeout, this, [this] {
            if (counting && began_ != Clock::time_point{}) {
                const double ms = std::chrono::duration<double, std::milli>(Clock::now() - began_).count();
                durationsMs.push_back(ms);
                (sink_.pictures != picturesBefore_ ? withPicture : withoutPicture).push_back(ms);
                if (probeCpu_)
                    cpuMs.push_back(threadCpuMs() - cpuBegan_);
            }
            began_ = {};
        });
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == tickTimer_ && event->type() == QEvent::Timer) {
            picturesBefore_ = sink_.pictures;
            probeCpu_ = ++tickIndex_ % cpuProbeEvery == 0;
            if (probeCpu_)
                cpuBegan_ = threadCpuMs();
            began_ = Clock::now();
        }
        return false;
    }

    static double percentile(const std::vector<double>& durations, double p)
    {
        if (durations.empty())
            return 0.0;
        std::vector<double> sorted = durations;
        std::sort(sorted.begin(), sorted.end());
        return sorted[std::min(sorted.size() - 1, static_cast<std::size_t>(p * double(sorted.size())))];
    }

    bool counting = false;
    std::vector<double> durationsMs;
    std::vector<double> withPicture;  // the ticks that presented a picture
    std::vector<double> withoutPicture;
    // The GUI thread's CPU time in every fourth tick (the rest of a tick is waiting): each read
    // is a system call, which the run's CPU would count as the controller's.
    static constexpr long cpuProbeEvery = 4;
    std::vector<double> cpuMs;

private:
    static double threadCpuMs()
    {
        timespec t{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) * 1e-6;
    }

    const NullSink& sink_;
    double cpuBegan_ = 0.0;
    long tickIndex_ = 0;
    bool probeCpu_ = false;
    long picturesBefore_ = 0;
    QTimer* tickTimer_ = nullptr;
    Clock::time_point began_{};
};

struct Rig {
    NullSink sink;
    std::unique_ptr<PlaybackController> controller = std::make_unique<PlaybackController>(
        std::make_unique<FakeSoundOutput>(FakeSoundOutput::Pace::RealTime, 1.0, FakeSoundOutput::Keep::Nothing), &sink);

    void open(const std::filesystem::path& file)
    {
        std::string error;
        if (!controller->open(platform::pathToWide(file), error)) {
            std::fprintf(stderr, "bench: %s\n", error.c_str());
            std::exit(1);
        }
    }
};

// Runs the event loop until DONE holds (checked after every picture and every 2 ms) or MS pass.
bool runUntil(NullSink& sink, const std::function<bool()>& done, int ms)
{
    if (done())
        return true;
    QEventLoop loop;
    sink.onPicture = [&] {
        if (done())
            loop.quit();
    };
    QTimer check;
    QObject::connect(&check, &QTimer::timeout, &loop, [&] {
        if (done())
            loop.quit();
    });
    check.start(2);
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
    sink.onPicture = nullptr;
    return done();
}

void settle(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// CPU seconds of each thread of this process alive now, largest first; the GUI thread (the one
// whose id is the process's) is named "GUI", the others by their names, which most inherit. The
// GUI thread outlives the runs: GUI_BEFORE, what it had used when the run began, is taken off.
std::vector<std::pair<std::string, double>> cpuByThread(double guiBefore = 0.0)
{
    std::vector<std::pair<std::string, double>> threads;
    const double tick = static_cast<double>(sysconf(_SC_CLK_TCK));
    const std::string gui = std::to_string(::getpid());
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
        std::ifstream commFile(task.path() / "comm");
        std::string name;
        std::getline(commFile, name);
        std::ifstream statFile(task.path() / "stat");
        std::string stat((std::istreambuf_iterator<char>(statFile)), std::istreambuf_iterator<char>());
        const std::size_t close = stat.rfind(')');
        if (close == std::string::npos)
            continue;
        std::istringstream fields(stat.substr(close + 2));
        std::string field;
        double utime = 0.0, stime = 0.0;
        // After the name: state is field 3; utime and stime are fields 14 and 15.
        for (int i = 3; i <= 15 && fields >> field; ++i) {
            if (i == 14)
                utime = std::atof(field.c_str());
            if (i == 15)
                stime = std::atof(field.c_str());
        }
        const bool isGui = task.path().filename() == gui;
        threads.emplace_back(isGui ? std::string("GUI") : name, (utime + stime) / tick - (isGui ? guiBefore : 0.0));
    }
    std::sort(threads.begin(), threads.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
    return threads;
}

struct PlayResult {
    double cpuSeconds = 0.0;
    double tickP99Ms = 0.0;
    double tickMaxMs = 0.0;
    double pictureTickP99Ms = 0.0;
    double otherTickP99Ms = 0.0;
    double cpuTickP99Ms = 0.0;
    std::size_t ticks = 0;
    long dropped = 0;
    double guiWakeUpsPerSecond = 0.0;
    std::string threads;  // CPU seconds of the busiest threads at the end of the file
};

// Runs the event loop until the controller has finished the file or MS pass. Nothing but the
// controller wakes the loop, so the GUI thread's CPU time is the controller's own.
bool runUntilFinished(PlaybackController& controller, const bool& ended, int ms)
{
    if (ended)
        return true;
    QEventLoop loop;
    QObject::connect(&controller, &PlaybackController::finished, &loop, &QEventLoop::quit);
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
    return ended;
}

// How often the GUI thread has gone to sleep and been woken since it started.
long guiWakeUps()
{
    std::ifstream status("/proc/self/task/" + std::to_string(::getpid()) + "/status");
    const std::string key = "voluntary_ctxt_switches:";
    for (std::string line; std::getline(status, line);)
        if (line.compare(0, key.size(), key) == 0)
            return std::atol(line.c_str() + key.size());
    return 0;
}

// The whole file from open to its end, as mpv plays it from its start to its exit, with SETTINGS
// for the sound. PROBE_TICKS times every tick (two thread-CPU reads each, which the GUI thread's
// CPU then includes).
PlayResult playToTheEnd(const std::filesystem::path& file, const SoundSettings& settings, bool probeTicks)
{
    PlayResult result;
    result.cpuSeconds = CorvelaneBench::cpuSeconds([&] {
        double guiBefore = 0.0;
        for (const auto& [name, cpu] : cpuByThread())
            if (name == "GUI")
                guiBefore = cpu;
        Rig rig;
        rig.controller->setSoundSettings(settings);
        std::optional<TickTimer> ticks;
        if (probeTicks)
            ticks.emplace(*rig.controller, rig.sink);
        bool ended = false;
        QObject::connect(rig.controller.get(), &PlaybackController::finished, [&] { ended = true; });
        rig.open(file);
        if (ticks)
            ticks->counting = true;
        const long wakeUpsBefore = guiWakeUps();
        const auto began = Clock::now();
        rig.controller->play();
        if (!runUntilFinished(*rig.controller, ended, (playSeconds + 20) * 1000))
            std::fprintf(stderr, "bench: playback did not end in time\n");
        result.guiWakeUpsPerSecond = double(guiWakeUps() - wakeUpsBefore) /
                                     std::chrono::duration<double>(Clock::now() - began).count();
        if (ticks)
            ticks->counting = false;
        result.dropped = static_cast<long>(rig.controller->picturesDropped);
        int listed = 0;
        for (const auto& [name, cpu] : cpuByThread(guiBefore)) {
            if (cpu < 0.1 || ++listed > 12)
                break;
            char part[96];
            std::snprintf(part, sizeof part, "%s%s %.2f s", result.threads.empty() ? "" : ", ", name.c_str(), cpu);
            result.threads += part;
        }
        rig.controller.reset();
        if (!ticks)
            return;
        result.tickP99Ms = TickTimer::percentile(ticks->durationsMs, 0.99);
        result.tickMaxMs = TickTimer::percentile(ticks->durationsMs, 1.0);
        result.pictureTickP99Ms = TickTimer::percentile(ticks->withPicture, 0.99);
        result.otherTickP99Ms = TickTimer::percentile(ticks->withoutPicture, 0.99);
        result.cpuTickP99Ms = TickTimer::percentile(ticks->cpuMs, 0.99);
        result.ticks = ticks->durationsMs.size();
    });
    return result;
}

std::vector<double> seekTargetsFor(double duration)
{
    std::mt19937 random(seekSeed);
    std::uniform_real_distribution<double> pick(0.5, duration - 1.5);
    std::vector<double> targets;
    for (int i = 0; i < seekTargets; ++i)
        targets.push_back(std::round(pick(random) * 1000.0) / 1000.0);
    return targets;
}

// Seconds from each exact seek (paused) to the first picture it shows, summed over TARGETS.
double oursSeekSeconds(const std::filesystem::path& file, const std::vector<double>& targets)
{
    Rig rig;
    rig.open(file);
    runUntil(rig.sink, [&] { return rig.sink.pictures > 0; }, 10000);
    settle(300);
    rig.controller->seekMode = 1;
    double total = 0.0;
    int off = 0;
    for (double target : targets) {
        const long before = rig.sink.pictures;
        const auto began = Clock::now();
        rig.controller->seek(target);
        if (!runUntil(rig.sink, [&] { return rig.sink.pictures > before; }, 20000)) {
            std::fprintf(stderr, "bench: no picture after the seek to %.3f\n", target);
            continue;
        }
        total += std::chrono::duration<double>(rig.sink.lastAt - began).count();
        off += std::abs(rig.sink.lastTime - target) >= 1.0 / 30.0;
        settle(100);
    }
    if (off > 0)
        std::fprintf(stderr, "bench: %d seeks showed a picture away from their target\n", off);
    return total;
}

// mpv paused with exact seeks, driven through its IPC socket.
class MpvIpc {
public:
    explicit MpvIpc(const std::filesystem::path& file)
    {
        socketPath_ = (CorvelaneBench::mediaDir() / ".mpv-bench.sock").string();
        ::unlink(socketPath_.c_str());
        std::vector<std::string> args = {"mpv", "--no-config", "--vo=null", "--ao=null", "--hr-seek=yes",
                                         "--pause", "--keep-open=yes", "--really-quiet",
                                         "--input-ipc-server=" + socketPath_, file.string()};
        std::vector<char*> argv;
        for (std::string& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        if (posix_spawnp(&pid_, "mpv", &actions, nullptr, argv.data(), environ) != 0) {
            std::fprintf(stderr, "bench: mpv could not be started\n");
            std::exit(1);
        }
        posix_spawn_file_actions_destroy(&actions);
        const auto giveUp = Clock::now() + std::chrono::seconds(20);
        while (fd_ < 0 && Clock::now() < giveUp) {
            const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            std::strncpy(address.sun_path, socketPath_.c_str(), sizeof(address.sun_path) - 1);
            if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
                fd_ = fd;
            } else {
                ::close(fd);
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
        }
        if (fd_ < 0) {
            std::fprintf(stderr, "bench: mpv's IPC socket did not open\n");
            std::exit(1);
        }
    }

    ~MpvIpc()
    {
        send("quit");
        if (fd_ >= 0)
            ::close(fd_);
        int status = 0;
        const auto giveUp = Clock::now() + std::chrono::seconds(5);
        while (::waitpid(pid_, &status, WNOHANG) == 0) {
            if (Clock::now() > giveUp) {
                ::kill(pid_, SIGKILL);
                ::waitpid(pid_, &status, 0);
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        ::unlink(socketPath_.c_str());
    }

    void send(const std::string& command)
    {
        const std::string line = command + "\n";
        if (fd_ >= 0 && ::write(fd_, line.data(), line.size()) != static_cast<ssize_t>(line.size()))
            std::fprintf(stderr, "bench: mpv's IPC socket refused a command\n");
    }

    // Reads events until one named EVENT or SECONDS pass.
    bool waitFor(const std::string& event, double seconds)
    {
        const std::string wanted = "\"event\":\"" + event + "\"";
        const auto giveUp = Clock::now() + std::chrono::duration<double>(seconds);
        while (Clock::now() < giveUp) {
            for (std::size_t end; (end = pending_.find('\n')) != std::string::npos;) {
                const std::string line = pending_.substr(0, end);
                pending_.erase(0, end + 1);
                if (line.find(wanted) != std::string::npos)
                    return true;
            }
            timeval timeout{0, 100000};
            setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
            char buffer[4096];
            const ssize_t n = ::read(fd_, buffer, sizeof buffer);
            if (n == 0)
                return false;
            if (n > 0)
                pending_.append(buffer, static_cast<std::size_t>(n));
        }
        return false;
    }

    // Drops what has come so far.
    void drain()
    {
        timeval timeout{0, 50000};
        setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
        char buffer[4096];
        while (::read(fd_, buffer, sizeof buffer) > 0) {
        }
        pending_.clear();
    }

private:
    pid_t pid_ = -1;
    int fd_ = -1;
    std::string socketPath_;
    std::string pending_;
};

double mpvSeekSeconds(const std::filesystem::path& file, const std::vector<double>& targets)
{
    MpvIpc mpv(file);
    if (!mpv.waitFor("playback-restart", 20.0))
        std::fprintf(stderr, "bench: mpv did not start its playback\n");
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    double total = 0.0;
    for (double target : targets) {
        mpv.drain();
        char command[64];
        std::snprintf(command, sizeof command, "seek %.3f absolute+exact", target);
        const auto began = Clock::now();
        mpv.send(command);
        if (!mpv.waitFor("playback-restart", 20.0)) {
            std::fprintf(stderr, "bench: mpv did not finish the seek to %.3f\n", target);
            continue;
        }
        total += std::chrono::duration<double>(Clock::now() - began).count();
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return total;
}

// The sound as mpv plays it: no crossfeed, equaliser, compressor, limiter or boost.
SoundSettings stagesOff()
{
    SoundSettings settings;
    settings.cf = settings.eq = settings.comp = settings.limiter = false;
    settings.boost = 0.0;
    return settings;
}

void printThreads(const char* label, const PlayResult& result)
{
    std::fprintf(stderr, "bench: %s: the GUI thread woke %.0f times a second; CPU of the busiest threads at the end"
                 " of the file: %s\n", label, result.guiWakeUpsPerSecond, result.threads.c_str());
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    if (std::system("command -v mpv >/dev/null 2>&1") != 0) {
        std::fprintf(stderr, "bench: mpv is missing (bench/run installs it)\n");
        return 1;
    }

    const std::filesystem::path playFile = CorvelaneBench::makeInput("controller-1080p30-60s.mp4", playCommand);
    const std::filesystem::path seekFile = CorvelaneBench::makeInput("controller-1080p-keys10s.mp4", seekCommand);

    // The peer plays before and after our two runs and counts with the mean of both, so a load
    // that comes or goes during the four moves both ratios alike.
    const std::string mpvPlay = "mpv --no-config --vo=null --ao=null " + CorvelaneBench::quote(playFile.string());
    const double mpvBefore = CorvelaneBench::commandCpuSeconds(mpvPlay);
    const PlayResult ours = playToTheEnd(playFile, SoundSettings{}, true);
    const PlayResult bare = playToTheEnd(playFile, stagesOff(), false);
    const double mpvAfter = CorvelaneBench::commandCpuSeconds(mpvPlay);
    const double mpvCpu = 0.5 * (mpvBefore + mpvAfter);
    std::fprintf(stderr,
                 "bench: %zu ticks, the longest %.3f ms; p99 %.3f ms of those that presented a picture, %.3f ms"
                 " of the others, p99 %.3f ms of the thread's CPU time (every fourth tick); %ld pictures dropped\n",
                 ours.ticks, ours.tickMaxMs, ours.pictureTickP99Ms, ours.otherTickP99Ms, ours.cpuTickP99Ms,
                 ours.dropped);
    printThreads("default sound settings", ours);
    printThreads("every sound stage off", bare);
    std::fprintf(stderr, "bench: mpv %.2f s before our runs, %.2f s after\n", mpvBefore, mpvAfter);
    CorvelaneBench::printFigure("controller-tick-p99", ours.tickP99Ms, "ms", 0.3);
    CorvelaneBench::printRatio("controller-cpu-60s-1080p30", ours.cpuSeconds, "mpv", mpvCpu, "s");
    CorvelaneBench::printRatio("controller-cpu-60s-1080p30-stages-off", bare.cpuSeconds, "mpv", mpvCpu, "s");

    const std::vector<double> targets = seekTargetsFor(double(playSeconds));
    const double oursSeek = oursSeekSeconds(seekFile, targets);
    const double mpvSeek = mpvSeekSeconds(seekFile, targets);
    CorvelaneBench::printRatio("controller-exact-seek-50-time", oursSeek, "mpv", mpvSeek, "s");
    return 0;
}
