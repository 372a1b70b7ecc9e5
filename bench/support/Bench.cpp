/*
 * Makes and caches benchmark inputs, times work and prints the result lines. Inputs live in one
 * folder, and makeInput runs a shell command only for a file that is not there yet. Wall times all
 * go through bestSeconds, which the command and in-turn variants wrap, while CPU times come from
 * the difference of two getrusage readings. Commands run through std::system, so callers must
 * quote paths with quote first.
 */
#include "bench/support/Bench.h"

#include <cstdio>
#include <cstdlib>
#include <sys/resource.h>
#include <sys/time.h>
#include <sys/wait.h>

namespace CorvelaneBench {

namespace fs = std::filesystem;

fs::path mediaDir()
{
    fs::path dir = CORVELANE_BENCH_DIR;
    std::error_code ec;
    fs::create_directories(dir, ec);
    return dir;
}

std::string quote(const std::string& text)
{
    std::string quoted = "'";
    // A single quote cannot be escaped inside single quotes, so each one closes the string, adds
    // an escaped quote and reopens it: it's becomes 'it'\''s'.
    for (char c : text)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

fs::path makeInput(const std::string& name, const std::string& command)
{
    fs::path file = mediaDir() / name;
    std::error_code ec;
    if (fs::exists(file, ec))
        return file;
    // The command writes under a temporary name, so an interrupted run leaves nothing that the
    // exists test would accept. The prefix keeps the extension, from which ffmpeg picks the
    // format.
    fs::path temp = mediaDir() / (".tmp-" + name);
    std::string shell = "OUT=" + quote(temp.string()) + "; " + command + " >/dev/null 2>&1";
    if (std::system(shell.c_str()) != 0) {
        std::fprintf(stderr, "bench: could not make %s\n", name.c_str());
        std::exit(1);
    }
    fs::rename(temp, file, ec);
    return file;
}

double bestSeconds(int runs, const std::function<void()>& work)
{
    // Starts above any real time, so the first run always replaces it; with zero runs it is
    // returned unchanged.
    double best = 1e300;
    for (int i = 0; i < runs; ++i) {
        auto start = std::chrono::steady_clock::now();
        work();
        std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
        best = std::min(best, elapsed.count());
    }
    return best;
}

std::pair<double, double> bestSecondsInTurn(int runs, const std::function<void()>& ours,
                                            const std::function<void()>& peer)
{
    std::pair<double, double> best{1e300, 1e300};
    for (int i = 0; i < runs; ++i) {
        best.first = std::min(best.first, bestSeconds(1, ours));
        best.second = std::min(best.second, bestSeconds(1, peer));
    }
    return best;
}

static double seconds(const timeval& t)
{
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) * 1e-6;
}

double cpuSeconds(const std::function<void()>& work)
{
    rusage before{}, after{};
    // RUSAGE_SELF sums all threads of this process but leaves out child processes, which
    // commandCpuSeconds covers.
    getrusage(RUSAGE_SELF, &before);
    work();
    getrusage(RUSAGE_SELF, &after);
    return seconds(after.ru_utime) - seconds(before.ru_utime) + seconds(after.ru_stime) -
           seconds(before.ru_stime);
}

double bestCommandSeconds(int runs, const std::string& command)
{
    std::string shell = command + " >/dev/null 2>&1";
    return bestSeconds(runs, [&] {
        if (std::system(shell.c_str()) != 0)
            std::fprintf(stderr, "bench: peer failed: %s\n", command.c_str());
    });
}

double commandCpuSeconds(const std::string& command)
{
    rusage before{}, after{};
    // RUSAGE_CHILDREN counts only children already waited for. std::system waits for its shell, so
    // the second reading includes the command, and subtracting the first removes earlier ones.
    getrusage(RUSAGE_CHILDREN, &before);
    std::string shell = command + " >/dev/null 2>&1";
    if (std::system(shell.c_str()) != 0)
        std::fprintf(stderr, "bench: peer failed: %s\n", command.c_str());
    getrusage(RUSAGE_CHILDREN, &after);
    return seconds(after.ru_utime) - seconds(before.ru_utime) + seconds(after.ru_stime) -
           seconds(before.ru_stime);
}

void printRatio(const std::string& name, double ours, const std::string& peer, double theirs,
                const std::string& unit)
{
    // A peer value of zero or less prints ratio 0.000 instead of dividing by it; 0.5 against 2
    // prints 0.250.
    std::printf("%s: ratio %.3f (ours %.4g %s, %s %.4g %s)\n", name.c_str(),
                theirs > 0 ? ours / theirs : 0.0, ours, unit.c_str(), peer.c_str(), theirs,
                unit.c_str());
    std::fflush(stdout);
}

void printFigure(const std::string& name, double value, const std::string& unit, double goal)
{
    // The goal is only printed beside the value; nothing here compares them.
    std::printf("%s: %.4g %s (goal %.4g %s)\n", name.c_str(), value, unit.c_str(), goal,
                unit.c_str());
    std::fflush(stdout);
}

}  // namespace CorvelaneBench
