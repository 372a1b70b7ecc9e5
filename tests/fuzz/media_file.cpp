// Media files over arbitrary bytes: each input is written to a temporary file, probed, played
// through the sound decoder and the video decoder, on a bounded budget: a few blocks and
// pictures, a seek or two each and a time limit. Nothing may crash, hang or leak; the decoders report
// what they cannot read as errors.
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

extern "C" {
#include <libavutil/log.h>
}

#include "media/decoder/VideoDecoder.h"
#include "media/probe/Probe.h"
#include "sound/decoder/AudioFileDecoder.h"
#include "tests/fuzz/FuzzChecks.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::size_t soundBlocks = 16;
constexpr std::size_t soundBlockBytes = 32768;
constexpr int pictures = 4;
constexpr auto pictureTimeLimit = std::chrono::milliseconds(400);

// One file per fuzzing process, written again for every input.
const std::filesystem::path& inputPath()
{
    static const std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("corvelane-fuzz-media-" + std::to_string(getpid()));
    return path;
}

bool writeInput(const std::uint8_t* data, std::size_t size)
{
    std::FILE* file = std::fopen(inputPath().c_str(), "wb");
    if (!file)
        return false;
    const bool written = size == 0 || std::fwrite(data, 1, size, file) == size;
    return std::fclose(file) == 0 && written;
}

// Reads up to BLOCKS blocks; a short one is the end or an error.
void readSome(Corvelane::AudioFileDecoder& decoder, std::size_t blocks)
{
    static std::vector<std::uint8_t> buffer(soundBlockBytes);
    for (std::size_t i = 0; i < blocks; ++i) {
        const std::uint64_t got = decoder.read(buffer.data(), buffer.size());
        CorvelaneFuzz::require(got <= buffer.size());
        if (got < buffer.size())
            return;
    }
}

void playSound(const std::filesystem::path& path)
{
    Corvelane::AudioFileDecoder decoder;
    std::string error;
    if (!decoder.open(path, error)) {
        CorvelaneFuzz::require(!error.empty());
        return;
    }
    CorvelaneFuzz::require(decoder.format().channels > 0 && decoder.format().sampleRate > 0);
    readSome(decoder, soundBlocks);
    const std::uint64_t length = decoder.lengthFrames();
    if (decoder.seek(length != 0 ? length / 2 : decoder.format().sampleRate, error))
        readSome(decoder, soundBlocks / 4);
    else
        CorvelaneFuzz::require(!error.empty());
}

// Takes up to COUNT pictures, or fewer when the decoder ends or the time limit passes.
void takePictures(CorvelaneVideo::VideoDecoder& decoder, int count)
{
    const Clock::time_point until = Clock::now() + pictureTimeLimit;
    int taken = 0;
    while (taken < count && Clock::now() < until && !decoder.atEnd()) {
        if (const auto picture = decoder.frontFrame()) {
            CorvelaneFuzz::require(picture->time >= 0.0 && std::isfinite(picture->time));
            decoder.popFrame();
            ++taken;
            continue;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

void playPictures(const std::filesystem::path& path)
{
    CorvelaneVideo::VideoDecoder decoder;
    decoder.setHardwareMode(0);
    std::string error;
    if (!decoder.open(path, error)) {
        CorvelaneFuzz::require(!error.empty());
        return;
    }
    decoder.start();
    takePictures(decoder, pictures);
    const double duration = decoder.duration();
    decoder.seek(std::isfinite(duration) && duration > 0.0 ? duration / 2 : 0.5);
    // On to the end, then back to the start: a decoder drained at the end must decode again.
    takePictures(decoder, std::numeric_limits<int>::max());
    decoder.seek(0.0);
    takePictures(decoder, pictures);
    decoder.stop();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    av_log_set_level(AV_LOG_QUIET);
    std::atexit([] {
        std::error_code ignored;
        std::filesystem::remove(inputPath(), ignored);
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (!writeInput(data, size))
        return 0;
    const std::filesystem::path& path = inputPath();
    const CorvelaneVideo::MediaInfo info = CorvelaneVideo::probeMedia(path, true);
    CorvelaneFuzz::require(info.duration >= 0.0 && std::isfinite(info.duration));
    playSound(path);
    playPictures(path);
    return 0;
}
