// The audio file decoder's CPU time for whole files against the ffmpeg CLI decoding the same
// stream to 64-bit float on one thread, and the C++ allocations it makes per block once running.
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "bench/support/Bench.h"
#include "sound/decoder/AudioFileDecoder.h"

namespace {

std::atomic<std::uint64_t> allocations{0};

struct Input {
    const char* name;
    const char* file;
    const char* encode;  // ffmpeg arguments after the source
};

// Two minutes of a sweep with noise, stereo at 44.1 kHz.
const char* const source = "-f lavfi -i \"aevalsrc='0.5*sin(2*PI*(200+50*t)*t)+0.1*random(0)|0.4*sin(2*PI*(700-3*t)*t)+0.1*random(1)':s=44100:d=120\"";

const Input inputs[] = {
    {"flac16", "bench-sound-flac16.flac", "-c:a flac -sample_fmt s16"},
    {"wav24", "bench-sound-wav24.wav", "-c:a pcm_s24le"},
    {"mp3", "bench-sound-mp3.mp3", "-c:a libmp3lame -b:a 192k"},
    {"aac", "bench-sound-aac.m4a", "-c:a aac -b:a 192k"},
};

constexpr int runs = 3;
constexpr std::uint64_t chunkBytes = 16 * 4096;  // what an engine block of 4096 stereo frames asks

// Decodes the whole file; counts the allocations after the first block.
std::uint64_t decodeFile(const std::filesystem::path& path, std::vector<std::uint8_t>& buffer,
                         std::uint64_t& blocks, std::uint64_t& steadyAllocations)
{
    Corvelane::AudioFileDecoder decoder;
    std::string error;
    if (!decoder.open(path, error)) {
        std::fprintf(stderr, "bench: %s: %s\n", path.c_str(), error.c_str());
        std::exit(1);
    }
    std::uint64_t total = 0;
    blocks = 0;
    std::uint64_t before = 0;
    for (;;) {
        const std::uint64_t got = decoder.read(buffer.data(), buffer.size());
        if (got == 0)
            break;
        total += got;
        if (++blocks == 1)
            before = allocations.load(std::memory_order_relaxed);
    }
    steadyAllocations = allocations.load(std::memory_order_relaxed) - before;
    return total;
}

}  // namespace

void* operator new(std::size_t size)
{
    allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* memory = std::malloc(size ? size : 1))
        return memory;
    throw std::bad_alloc();
}

void operator delete(void* memory) noexcept
{
    std::free(memory);
}

void operator delete(void* memory, std::size_t) noexcept
{
    std::free(memory);
}

int main()
{
    using namespace CorvelaneBench;
    std::vector<std::uint8_t> buffer(chunkBytes);
    std::uint64_t worstAllocations = 0;
    std::uint64_t blocksOfWorst = 1;
    for (const Input& input : inputs) {
        const auto path = makeInput(input.file, std::string("ffmpeg -nostdin -y ") + source + " " + input.encode + " \"$OUT\"");
        double ours = 1e300;
        double theirs = 1e300;
        for (int run = 0; run < runs; ++run) {
            std::uint64_t blocks = 0, steady = 0;
            ours = std::min(ours, cpuSeconds([&] { decodeFile(path, buffer, blocks, steady); }));
            if (steady * blocksOfWorst >= worstAllocations * blocks) {
                worstAllocations = steady;
                blocksOfWorst = blocks;
            }
            theirs = std::min(theirs, commandCpuSeconds("ffmpeg -nostdin -threads 1 -i " + quote(path.string())
                                                        + " -f f64le -y /dev/null"));
        }
        printRatio(std::string("sounddecoder-") + input.name + "-cpu-time", ours, "ffmpeg", theirs, "s");
    }
    printFigure("sounddecoder-allocations-per-block", static_cast<double>(worstAllocations) / static_cast<double>(blocksOfWorst),
                "allocations", 0.0);
    return 0;
}
