// The processing stages against their ffmpeg peers on the same noise, pinned to one core:
// user CPU seconds of work per second of sound (lower is better), the best of several runs; the
// peer's figure is its run with the filter minus the same run without it. User CPU time rather
// than wall time, so other work on a shared machine and the kernel's reading of the input file
// count against neither side.
#include "bench/support/Bench.h"

#include "sound/dsp/Compressor.h"
#include "sound/dsp/Crossfeed.h"
#include "sound/dsp/Equalizer.h"
#include "sound/dsp/Limiter.h"
#include "sound/dsp/TimeStretcher.h"

#include <sched.h>
#include <sys/resource.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

using namespace Corvelane;
using namespace CorvelaneBench;

namespace {

constexpr std::uint64_t blockFrames = 1024;
constexpr int runs = 7;

// The name becomes part of both the noise file's name and the printed measure, so each format
// needs its own. The rate is in Hz and the length in seconds of sound.
struct Format {
    const char* name;
    double rate;
    std::uint64_t channels;
    double seconds;
};

// With RUSAGE_CHILDREN the kernel counts only children that have ended and been waited for. The
// total grows over the life of the process, so callers take the difference of two readings.
double userSeconds(int who)
{
    rusage usage{};
    getrusage(who, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec) * 1e-6;
}

// Pins the calling thread to the core it is already on and returns that core's number, which Peer
// hands to taskset so that both sides run on the same one. sched_getcpu gives -1 on failure, which
// becomes core 0.
int pinnedCpu()
{
    const int cpu = std::max(sched_getcpu(), 0);
    cpu_set_t set;
    CPU_ZERO(&set);
    CPU_SET(cpu, &set);
    sched_setaffinity(0, sizeof set, &set);
    return cpu;
}

// The fixed seed gives the same noise on every run. Unsigned overflow wraps modulo 2^64, which the
// generator relies on. The top 53 bits divided by 2^53 give a value from 0 up to but not including
// 1, which is then spread over -0.7 to 0.7; a quotient of 0.5 becomes 0.
std::vector<double> makeNoise(std::uint64_t samples)
{
    std::vector<double> out(samples);
    std::uint64_t state = 0x9E3779B97F4A7C15ull;
    for (double& value : out) {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        value = 0.7 * (static_cast<double>(state >> 11) / 9007199254740992.0 * 2.0 - 1.0);
    }
    return out;
}

// The file is bare interleaved doubles with no header, so the peer has to be told the rate and
// channel count. They are written in the machine's byte order and read as f64le, which needs a
// little-endian machine.
std::string writeRaw(const Format& format, const std::vector<double>& samples)
{
    const std::string path =
        (mediaDir() / (std::string("dsp-noise-") + format.name + ".f64")).string();
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(samples.data()),
               static_cast<std::streamsize>(samples.size() * sizeof(double)));
    return path;
}

// Measures the run without a filter once, in the constructor, and subtracts it from every filtered
// run, so one object serves a single format and noise file.
class Peer {
public:
    Peer(const Format& format, const std::string& path, int cpu) : format_(format)
    {
        // The rate is cast to int because std::to_string would write a double as 48000.000000.
        prefix_ = "taskset -c " + std::to_string(cpu) +
                  " ffmpeg -hide_banner -nostdin -nostats -threads 1 -filter_threads 1 -f f64le -ar " +
                  std::to_string(static_cast<int>(format.rate)) + " -ac " +
                  std::to_string(format.channels) + " -i " + quote(path);
        baseline_ = bestCpu(prefix_ + " -f null -");
    }

    // Seconds of filter work per second of sound. A cheap filter runs REPEAT times in a chain,
    // so that its work stands well above the noise of the run without it.
    double perSecond(const std::string& filter, int repeat = 1) const
    {
        std::string chain = filter;
        for (int i = 1; i < repeat; ++i)
            chain += "," + filter;
        const double total = bestCpu(prefix_ + " -af " + quote(chain) + " -f null -");
        // With a total of 2.0 s, a baseline of 0.5 s, 60 s of sound and 5 repeats, this is 1.5 /
        // 60 / 5 = 0.005. The floor keeps the result above zero when timing noise puts the total
        // at or below the baseline.
        return std::max(total - baseline_, 1e-9) / format_.seconds / repeat;
    }

private:
    static double bestCpu(const std::string& command)
    {
        double best = 1e300;
        const std::string quiet = command + " >/dev/null 2>&1";
        for (int i = 0; i < runs; ++i) {
            // std::system waits for the command, so its CPU time is already in the children's
            // total when the second reading is taken.
            const double before = userSeconds(RUSAGE_CHILDREN);
            if (std::system(quiet.c_str()) != 0)
                std::fprintf(stderr, "bench: peer failed: %s\n", command.c_str());
            best = std::min(best, userSeconds(RUSAGE_CHILDREN) - before);
        }
        return best;
    }

    Format format_;
    std::string prefix_;
    double baseline_ = 0.0;
};

// Seconds of our work per second of sound; WORK processes one block in place.
template <typename Work>
double oursPerSecond(const Format& format, const std::vector<double>& noise, Work&& work)
{
    std::vector<double> buffer;
    const std::uint64_t frames = noise.size() / format.channels;
    double best = 1e300;
    for (int i = 0; i < runs; ++i) {
        // The work overwrites its input, so each run starts again from the untouched noise; the
        // copy is made before the clock is read.
        buffer = noise;
        const double before = userSeconds(RUSAGE_SELF);
        // Samples are interleaved, so a frame index is multiplied by the channel count. The last
        // block may be short: 2880000 frames leave 512 after 2812 full blocks.
        for (std::uint64_t at = 0; at < frames; at += blockFrames)
            work(buffer.data() + at * format.channels, std::min(blockFrames, frames - at));
        best = std::min(best, userSeconds(RUSAGE_SELF) - before);
    }
    return best / format.seconds;
}

EqState tenBands()
{
    EqState state;
    state.enabled = true;
    const double gains[10] = {4, -3, 6, -8, 2.5, 0.5, -1, 7, -12, 3};
    // The centres lie an octave apart, from 31.25 Hz to 31.25 * 512 = 16000 Hz.
    for (int b = 0; b < 10; ++b)
        state.bands[b] = {true, EqBand::Peaking, 31.25 * std::pow(2.0, b), gains[b], 1.4};
    return state;
}

std::string tenEqualizers()
{
    std::string chain;
    const EqState state = tenBands();
    for (int b = 0; b < 10; ++b) {
        const EqBand& band = state.bands[b];
        if (b > 0)
            chain += ",";
        chain += "equalizer=f=" + std::to_string(band.frequencyHz) +
                 ":t=q:w=1.4:g=" + std::to_string(band.gainDb) + ":r=f64:a=tdii";
    }
    return chain;
}

// Builds names such as dsp-limiter-8ch192k-time; the unit is CPU seconds per second of sound.
void report(const std::string& measure, const Format& format, double ours,
            const std::string& peer, double theirs)
{
    printRatio("dsp-" + measure + "-" + format.name + "-time", ours, peer, theirs, "s/s");
}

void benchFormat(const Format& format, int cpu)
{
    // The cast cuts to whole frames before multiplying by the channels, so the noise never ends
    // inside a frame.
    const std::vector<double> noise =
        makeNoise(static_cast<std::uint64_t>(format.rate * format.seconds) * format.channels);
    const std::string path = writeRaw(format, noise);
    const Peer peer(format, path, cpu);
    const std::uint64_t channels = format.channels;

    Equalizer equalizer;
    equalizer.setState(tenBands());
    report("equalizer10", format, oursPerSecond(format, noise, [&](double* s, std::uint64_t n) {
               equalizer.process(s, n, channels, format.rate);
           }),
           "ffmpeg equalizer x10", peer.perSecond(tenEqualizers()));

    // Apart from being switched on, ours runs with its default settings, while the peer's are
    // spelled out below and don't follow a change to those defaults.
    Compressor compressor;
    compressor.enabled = true;
    report("compressor", format, oursPerSecond(format, noise, [&](double* s, std::uint64_t n) {
               compressor.process(s, n, channels, format.rate);
           }),
           "ffmpeg acompressor",
           peer.perSecond("acompressor=threshold=0.125:ratio=3:attack=10:release=120:"
                          "detection=peak:link=maximum:makeup=2",
                          5));

    Limiter limiter;
    // process is given no rate, so the limiter has to learn it here first.
    limiter.prepare(format.rate, channels);
    limiter.enabled = true;
    // Matches the peer's volume=6dB. Noise peaking at 0.7 is raised to about 1.4, well over the
    // peer's limit of 0.891, so the limiter has real gain reduction to do.
    limiter.boostDb = 6.0;
    report("limiter", format, oursPerSecond(format, noise, [&](double* s, std::uint64_t n) {
               limiter.process(s, n, channels);
           }),
           "ffmpeg alimiter",
           peer.perSecond("volume=6dB,alimiter=limit=0.891:attack=5:release=80:level=false", 5));

    // Crossfeed is prepared for two channels and its process call takes only a frame count, so the
    // eight-channel format skips it.
    if (channels == 2) {
        Crossfeed crossfeed;
        crossfeed.prepare(format.rate, 2);
        crossfeed.enabled = true;
        report("crossfeed", format, oursPerSecond(format, noise, [&](double* s, std::uint64_t n) {
                   crossfeed.process(s, static_cast<std::int32_t>(n));
               }),
               "ffmpeg bs2b", peer.perSecond("bs2b=profile=default", 20));
    }

    for (double speed : {0.5, 1.5}) {
        TimeStretcher stretcher;
        stretcher.prepare(format.rate, channels);
        stretcher.setSpeed(speed);
        std::vector<double> out;
        // Half speed gives about twice as many samples. Reserving ahead, and clearing for each
        // block without giving up the memory, keeps the vector's growth out of the timing.
        out.reserve(static_cast<std::size_t>(noise.size() / speed) + 65536);
        const double ours = oursPerSecond(format, noise, [&](double* s, std::uint64_t n) {
            out.clear();
            stretcher.process(s, n, out);
        });
        char name[32];
        std::snprintf(name, sizeof name, "stretch%.1f", speed);
        report(name, format, ours, "ffmpeg atempo", peer.perSecond("atempo=" + std::to_string(speed)));
    }
}

}  // namespace

int main()
{
    // Comes before any measurement, because our stages run on this thread and the peers are sent
    // to the core it returns.
    const int cpu = pinnedCpu();
    benchFormat({"2ch48k", 48000.0, 2, 60.0}, cpu);
    // This format has 16 times the samples per second of the first, so 8 s of it already hold more
    // samples than the other's 60 s.
    benchFormat({"8ch192k", 192000.0, 8, 8.0}, cpu);
    return 0;
}
