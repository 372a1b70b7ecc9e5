// The track scan's CPU time for whole files against ffmpeg measuring the same file's levels
// with its astats filter on one thread.
#include <cstdio>
#include <stop_token>
#include <string>

#include "bench/support/Bench.h"
#include "sound/scan/ScanWorker.h"

namespace {

struct Input {
    const char* name;
    const char* file;
    const char* encode;
};

// Two minutes of a sweep with noise, stereo at 44.1 kHz.
const char* const source =
    "-f lavfi -i \"aevalsrc='0.5*sin(2*PI*(200+50*t)*t)+0.1*random(0)|0.4*sin(2*PI*(700-3*t)*t)+0.1*random(1)':s=44100:d=120\"";

const Input inputs[] = {
    {"flac16", "bench-scan-flac16.flac", "-c:a flac -sample_fmt s16"},
    {"mp3", "bench-scan-mp3.mp3", "-c:a libmp3lame -b:a 192k"},
};

constexpr int runs = 3;

}  // namespace

int main()
{
    using namespace CorvelaneBench;
    for (const Input& input : inputs) {
        const auto path = makeInput(input.file, std::string("ffmpeg -nostdin -y ") + source + " " + input.encode + " \"$OUT\"");
        double ours = 1e300;
        double theirs = 1e300;
        for (int run = 0; run < runs; ++run) {
            ours = std::min(ours, cpuSeconds([&] {
                std::stop_source never;
                bool stopped = false;
                if (Corvelane::scanTrack(path, never.get_token(), stopped).peak <= 0.0)
                    std::fprintf(stderr, "bench: %s gave no peak\n", path.c_str());
            }));
            theirs = std::min(theirs, commandCpuSeconds("ffmpeg -nostdin -threads 1 -i " + quote(path.string())
                                                        + " -af astats -f null -"));
        }
        printRatio(std::string("scan-") + input.name + "-cpu-time", ours, "ffmpeg-astats", theirs, "s");
    }
    return 0;
}
