// DSD128 to PCM at 176.4 kHz: the file decoder's CPU time for a whole stereo DSF file against
// the ffmpeg CLI decoding and resampling the same file on one thread, and our real-time factor.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/support/Bench.h"
#include "sound/decoder/AudioFileDecoder.h"
#include "tests/support/DsdWriter.h"

namespace {

// One-bit samples per second in each channel: 128 times 44100.
constexpr std::uint32_t dsd128 = 5644800;
constexpr double seconds = 20.0;
constexpr int runs = 3;

// A file that already exists is reused as it is, so delete it after changing the length, the rate
// or the tones.
std::filesystem::path makeDsd128()
{
    const std::filesystem::path path = CorvelaneBench::mediaDir() / "bench-dsd128.dsf";
    if (!std::filesystem::exists(path)) {
        std::filesystem::create_directories(path.parent_path());
        // Eight samples fill a byte, so 20 s of one channel take 20 * 5644800 / 8 = 14112000
        // bytes.
        const auto bytes = static_cast<std::uint64_t>(seconds * dsd128 / 8);
        CorvelaneTest::writeDsf(path, dsd128, CorvelaneTest::modulateTones(dsd128, bytes, {1000.0, 1500.0}, 0.5));
    }
    return path;
}

void decodeFile(const std::filesystem::path& path, std::vector<std::uint8_t>& buffer)
{
    Corvelane::AudioFileDecoder decoder;
    std::string error;
    // The decoder must deliver 5644800 / 32 = 176400 Hz, the rate the peer is told to resample to;
    // at another rate the two would not be doing the same work.
    if (!decoder.open(path, error) || decoder.format().sampleRate != 176400) {
        std::fprintf(stderr, "bench: %s: %s\n", path.c_str(), error.c_str());
        std::exit(1);
    }
    while (decoder.read(buffer.data(), buffer.size()) != 0) {
    }
}

}  // namespace

int main()
{
    using namespace CorvelaneBench;
    const std::filesystem::path path = makeDsd128();
    // Allocated once out here, so that the timed runs don't pay for it.
    std::vector<std::uint8_t> buffer(16 * 4096);
    double ours = 1e300;
    double theirs = 1e300;
    // Our runs and the peer's alternate, so a slow change in the machine's load falls on both.
    for (int run = 0; run < runs; ++run) {
        ours = std::min(ours, cpuSeconds([&] { decodeFile(path, buffer); }));
        theirs = std::min(theirs, commandCpuSeconds("ffmpeg -nostdin -threads 1 -i " + quote(path.string())
                                                    + " -ar 176400 -f f64le -y /dev/null"));
    }
    printRatio("dsd128-to-176k-cpu-time", ours, "ffmpeg", theirs, "s");
    // Seconds of sound per second of CPU: 0.2 s for the 20 s file would give 100x.
    printFigure("dsd128-to-176k-real-time-factor", seconds / ours, "x", 50.0);
    return 0;
}
