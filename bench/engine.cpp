// The engine's decode thread with the whole processing chain (ten equaliser bands, crossfeed,
// compressor, limiter with boost) against the ffmpeg CLI decoding the same file through the
// equivalent -af chain on one thread: CPU seconds of the whole run, the best of three. And the
// time to read and parse a CUE sheet of 10,000 tracks. A second pair with every stage off shows
// what the engine itself adds around the stages.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>

#include "bench/support/Bench.h"
#include "sound/cue/CueSheetFile.h"
#include "sound/engine/AudioEngine.h"
#include "tests/fakes/FakeSoundOutput.h"

using namespace Corvelane;
using namespace CorvelaneBench;
using CorvelaneTest::FakeSoundOutput;

namespace {

constexpr int runs = 3;

struct Band {
    double hz;
    double gainDb;
    double q;
};
const Band bands[] = {{31, 3, 1}, {62, 2, 1}, {125, -1, 1}, {250, 1, 1}, {500, -2, 1},
                      {1000, 1, 1}, {2000, 2, 1}, {4000, -1, 1}, {8000, 3, 1}, {16000, -2, 1}};

EqState equaliserBands()
{
    EqState state;
    state.enabled = true;
    for (std::size_t i = 0; i < std::size(bands); ++i)
        state.bands[i] = EqBand{true, EqBand::Peaking, bands[i].hz, bands[i].gainDb, bands[i].q};
    return state;
}

std::string peerChain()
{
    std::string chain = "aformat=sample_fmts=dbl";
    for (const Band& band : bands)
        chain += ",equalizer=f=" + std::to_string(band.hz) + ":t=q:w=" + std::to_string(band.q)
                 + ":g=" + std::to_string(band.gainDb);
    chain += ",crossfeed=strength=0.3,acompressor=threshold=0.125:ratio=3:attack=10:release=120:knee=2"
             ",volume=3dB,alimiter=limit=0.891:attack=5:release=80:level=false";
    return chain;
}

double engineSeconds(const std::filesystem::path& file, bool stages)
{
    // An output that takes the ring's bytes as fast as they come and ends at the end of the stream.
    AudioEngine engine(std::make_unique<FakeSoundOutput>(FakeSoundOutput::Pace::FlatOut, 1.0, FakeSoundOutput::Keep::Nothing));
    if (stages) {
        engine.equalizer.setState(equaliserBands());
        engine.setCrossfeedEnabled(true);
        engine.compressor.enabled = true;
        engine.limiter.boostDb = 3.0;
        engine.limiter.enabled = true;
    }
    std::string error;
    if (!engine.open(file, error)) {
        std::fprintf(stderr, "bench: %s\n", error.c_str());
        std::exit(1);
    }
    double best = 1e300;
    for (int i = 0; i < runs; ++i) {
        best = std::min(best, cpuSeconds([&] {
            if (!engine.startPlayback(error)) {
                std::fprintf(stderr, "bench: %s\n", error.c_str());
                std::exit(1);
            }
            while (engine.state() != EngineState::Stopped)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }));
    }
    return best;
}

double peerSeconds(const std::filesystem::path& file, const std::string& chain)
{
    const std::string command = "ffmpeg -hide_banner -nostdin -nostats -threads 1 -filter_threads 1 -i "
                                + quote(file.string()) + " -af " + quote(chain) + " -f null -";
    double best = 1e300;
    for (int i = 0; i < runs; ++i)
        best = std::min(best, commandCpuSeconds(command));
    return best;
}

std::filesystem::path bigSheet()
{
    const auto path = mediaDir() / "bench-10000-tracks.cue";
    std::ofstream sheet(path, std::ios::trunc);
    sheet << "REM GENERATED\nPERFORMER \"Bench\"\nFILE \"long.flac\" WAVE\n";
    for (int track = 1; track <= 10000; ++track) {
        const int start = track * 75 * 20;  // a track every 20 s
        char line[160];
        std::snprintf(line, sizeof line,
                      "  TRACK %02d AUDIO\n    TITLE \"Track number %d\"\n    INDEX 01 %02d:%02d:%02d\n", track,
                      track, start / 4500, start / 75 % 60, start % 75);
        sheet << line;
    }
    return path;
}

}  // namespace

int main()
{
    const auto file = makeInput("bench-engine-60s.flac",
                                "ffmpeg -nostdin -y -f lavfi -i \"aevalsrc='0.4*sin(2*PI*(200+50*t)*t)+0.1*random(0)|"
                                "0.4*sin(2*PI*(700-3*t)*t)+0.1*random(1)':s=48000:d=60\" -c:a flac -sample_fmt s16 \"$OUT\"");
    printRatio("engine-chain-cpu-time", engineSeconds(file, true), "ffmpeg -af", peerSeconds(file, peerChain()), "s");
    // Every stage off: what the engine costs around its stages (the limiter's delay line still
    // runs, as it always does).
    printRatio("engine-plain-cpu-time", engineSeconds(file, false), "ffmpeg to doubles",
               peerSeconds(file, "aformat=sample_fmts=dbl"), "s");

    const auto sheet = bigSheet();
    CueSheet parsed;
    std::string error;
    const double seconds = bestSeconds(5, [&] {
        if (!loadCueSheet(sheet, parsed, error) || parsed.tracks.size() != 10000) {
            std::fprintf(stderr, "bench: the sheet did not parse: %s\n", error.c_str());
            std::exit(1);
        }
    });
    printFigure("cue-sheet-10000-tracks-time", seconds * 1000, "ms", 50);
    return 0;
}
