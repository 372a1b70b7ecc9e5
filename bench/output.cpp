// The output converter's CPU time for resampling 44.1 kHz to a 48 kHz float mix and for folding
// 5.1 to stereo, against the ffmpeg CLI doing the same with the same resampler settings on the
// same samples, and what share of one core the converter needs in real time.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/support/Bench.h"
#include "sound/output/OutputConverter.h"

namespace {

// One row drives both sides. The sample file is raw and has no header, so rate, channels, layout
// and mask must all describe the same data: the converter is told the mask, ffmpeg the layout
// name.
struct Measure {
    const char* name;
    const char* loadName;
    const char* file;
    std::uint32_t inputRate;
    std::uint16_t inputChannels;
    const char* layout;  // ffmpeg's name of the input layout
    // One bit per input channel: 0x3 has two bits set, 0x60F six.
    std::uint32_t mask;
};

const Measure measures[] = {
    {"output-render-44k-to-48k-time", "output-render-44k-to-48k-load", "bench-output-44k-stereo.f64", 44100, 2, "stereo", 0x3},
    {"output-render-51-to-stereo-time", "output-render-51-to-stereo-load", "bench-output-48k-51.f64", 48000, 6, "5.1", 0x60F},
};

// Both the length of the noise and the divisor of the load: 0.6 s of CPU time for 60 s of sound is
// 1 % of a core.
constexpr int seconds = 60;
constexpr int runs = 3;
constexpr std::uint64_t deviceBufferFrames = 480;  // a 10 ms shared period at 48 kHz

// Only the peer gets these. The converter's own filter is not set from here, so a change on one
// side has to be repeated on the other.
const char* const resamplerOptions =
    "aresample=48000:filter_size=256:phase_shift=12:linear_interp=1:cutoff=0.985:kaiser_beta=14";

std::filesystem::path makeSamples(const Measure& measure)
{
    std::string command = "ffmpeg -v error -f lavfi -i \"anoisesrc=d=" + std::to_string(seconds) +
                          ":c=pink:a=0.3:r=" + std::to_string(measure.inputRate) + "\" -ac " +
                          std::to_string(measure.inputChannels) + " -f f64le -y \"$OUT\"";
    return CorvelaneBench::makeInput(measure.file, command);
}

std::vector<std::uint8_t> readAll(const std::filesystem::path& path)
{
    std::vector<std::uint8_t> bytes;
    if (FILE* file = std::fopen(path.c_str(), "rb")) {
        std::uint8_t chunk[1 << 16];
        std::size_t n;
        while ((n = std::fread(chunk, 1, sizeof chunk, file)) > 0)
            bytes.insert(bytes.end(), chunk, chunk + n);
        std::fclose(file);
    }
    return bytes;
}

// Renders every sample through the converter in device buffers, as the render loop does.
void renderAll(const Measure& measure, const std::vector<std::uint8_t>& samples)
{
    Corvelane::SourceFormat request;
    request.sampleRate = measure.inputRate;
    request.channels = measure.inputChannels;
    // Matches the f64le samples that makeSamples writes.
    request.validBits = request.containerBits = 64;
    request.isFloat = true;
    request.channelMask = measure.mask;
    // The same target as the peer's: 48 kHz, stereo, 32-bit float.
    Corvelane::DeviceFormat device{48000, 2, 32, 32, true, 0x3};
    Corvelane::OutputConverter converter;
    std::string error;
    if (!converter.configure(request, device, false, error)) {
        std::fprintf(stderr, "bench: %s\n", error.c_str());
        std::exit(1);
    }
    converter.reserve(deviceBufferFrames);
    Corvelane::PcmRing ring(1 << 20);
    // Two interleaved floats per frame, 960 in all.
    std::vector<float> buffer(deviceBufferFrames * 2);
    std::size_t fed = 0;
    for (;;) {
        // The ring may take less than it is offered; fed advances by what it took and the rest is
        // offered again on the next pass.
        if (fed < samples.size())
            fed += ring.write({samples.data() + fed, samples.size() - fed});
        // The second argument turns true once the last byte is in the ring. It tells the converter
        // that no more input follows, so it can drain and report the end.
        Corvelane::RenderResult result =
            converter.render(ring, fed == samples.size(), buffer.data(), deviceBufferFrames);
        // A failure leaves the loop too, or it would spin for good.
        if (result.ended || result.failed)
            break;
    }
}

}  // namespace

int main()
{
    for (const Measure& measure : measures) {
        const std::filesystem::path file = makeSamples(measure);
        const std::vector<std::uint8_t> samples = readAll(file);
        // Starts above any real time, so the first run replaces it. The lowest run counts, as
        // other load can only add to it.
        double ours = 1e300;
        for (int i = 0; i < runs; ++i)
            ours = std::min(ours, CorvelaneBench::cpuSeconds([&] { renderAll(measure, samples); }));
        // The options before -i describe the headerless input.
        const std::string peer = "ffmpeg -v error -threads 1 -filter_threads 1 -f f64le -ar " +
                                 std::to_string(measure.inputRate) + " -ch_layout " + measure.layout + " -i " +
                                 CorvelaneBench::quote(file.string()) + " -af " + resamplerOptions +
                                 ",aformat=sample_fmts=flt:channel_layouts=stereo -f f32le -y /dev/null";
        double theirs = 1e300;
        for (int i = 0; i < runs; ++i)
            theirs = std::min(theirs, CorvelaneBench::commandCpuSeconds(peer));
        CorvelaneBench::printRatio(measure.name, ours, "ffmpeg aresample", theirs, "s");
        CorvelaneBench::printFigure(measure.loadName, 100.0 * ours / seconds, "% of a core", 1.0);
    }
    return 0;
}
