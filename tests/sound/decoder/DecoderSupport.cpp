/*
 * Supplies the decoder tests with damaged input, decoded output and ways to compare the two.
 * Damaged copies are made by walking the ADTS frames of a clip and zeroing chosen payloads. Output
 * is collected as raw bytes for exact comparison with ffmpeg, or as doubles for measuring how far
 * two decodings differ.
 */
#include "tests/sound/decoder/DecoderSupport.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include <gtest/gtest.h>

#include "tests/support/Fixtures.h"

namespace CorvelaneTest {

namespace {

// The length includes the header, so the payload is length - headerBytes bytes long and starts at
// offset + headerBytes.
struct AdtsFrame {
    std::size_t offset;
    std::size_t headerBytes;
    std::size_t length;
};

std::vector<AdtsFrame> adtsFrames(const std::vector<std::uint8_t>& bytes)
{
    std::vector<AdtsFrame> frames;
    std::size_t at = 0;
    // Stops when fewer than 7 bytes, the shortest header, remain or when the 12 sync bits are not
    // found.
    while (at + 7 <= bytes.size() && bytes[at] == 0xFF && (bytes[at + 1] & 0xF0) == 0xF0) {
        // A cleared lowest bit means that a 2-byte checksum follows the 7 fixed bytes.
        const std::size_t header = (bytes[at + 1] & 1) ? 7 : 9;
        // The 13-bit length is spread over three bytes. For example 0x80, 0x2E, 0x7F gives 0 + 368
        // + 3 = 371 bytes.
        const std::size_t length = ((bytes[at + 3] & 3u) << 11) | (bytes[at + 4] << 3) | (bytes[at + 5] >> 5);
        frames.push_back({at, header, length});
        at += length;
    }
    return frames;
}

}  // namespace

std::filesystem::path damagedAacCopy(const TempDir& dir, std::size_t first, std::size_t last)
{
    std::vector<std::uint8_t> bytes = readBytes(fixture("sound/aac96k.aac"));
    const std::vector<AdtsFrame> frames = adtsFrames(bytes);
    // An ASSERT cannot be used in a function that returns a value. 300 frames leave good packets
    // after the last damaged one, frame 276 at most.
    EXPECT_GE(frames.size(), 300u);
    for (std::size_t i = first; i < std::min(last, frames.size()); ++i)
        std::fill_n(bytes.begin() + static_cast<std::ptrdiff_t>(frames[i].offset + frames[i].headerBytes),
                    frames[i].length - frames[i].headerBytes, 0);
    const auto path = dir / "damaged.aac";
    writeBytes(path, bytes.data(), bytes.size());
    return path;
}

// A short read does not end the loop, only a read of 0 does. That happens at the end and after a
// failure alike, so callers check lastError() to tell them apart.
std::vector<std::uint8_t> readAll(Corvelane::AudioFileDecoder& decoder, std::uint64_t chunk)
{
    std::vector<std::uint8_t> all;
    std::vector<std::uint8_t> piece(chunk);
    for (;;) {
        const std::uint64_t got = decoder.read(piece.data(), piece.size());
        if (got == 0)
            break;
        all.insert(all.end(), piece.begin(), piece.begin() + static_cast<std::ptrdiff_t>(got));
    }
    return all;
}

std::vector<double> readFrames(Corvelane::AudioFileDecoder& decoder, std::uint64_t frames)
{
    const std::uint64_t channels = decoder.format().channels;
    std::vector<double> samples(frames * channels);
    const std::uint64_t got = decoder.read(reinterpret_cast<std::uint8_t*>(samples.data()), samples.size() * sizeof(double));
    // Drops the part that a short read left unfilled, so the size tells callers how much was
    // delivered.
    samples.resize(got / sizeof(double));
    return samples;
}

std::vector<std::uint8_t> ffmpegPcm(const std::filesystem::path& file, int audioIndex)
{
    // With -nostdin ffmpeg leaves the test's input alone. Only the output is kept, so callers have
    // to check that it is not empty.
    const CommandResult result = runCommand("ffmpeg -nostdin -v error -threads 1 -i " + shellQuote(file.string())
                                            + " -map 0:a:" + std::to_string(audioIndex)
                                            + " -c:a pcm_f64le -f f64le -");
    std::vector<std::uint8_t> bytes(result.output.begin(), result.output.end());
    return bytes;
}

std::vector<double> asSamples(const std::vector<std::uint8_t>& bytes)
{
    // Bytes beyond the last whole sample are dropped: 20 bytes give 2 samples.
    std::vector<double> samples(bytes.size() / sizeof(double));
    if (!samples.empty())
        std::memcpy(samples.data(), bytes.data(), samples.size() * sizeof(double));
    return samples;
}

std::int64_t firstDifference(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b)
{
    const auto mismatch = std::mismatch(a.begin(), a.end(), b.begin(), b.end());
    if (mismatch.first == a.end() && mismatch.second == b.end())
        return -1;
    // When one input is the beginning of the other, this is the shorter length: 3 for inputs of 3
    // and 5 bytes.
    return mismatch.first - a.begin();
}

double rmsDifference(const std::vector<double>& a, const std::vector<double>& b)
{
    const std::size_t count = std::min(a.size(), b.size());
    // Avoids a division by zero. Extra samples on either side are ignored too, so callers compare
    // sizes separately.
    if (count == 0)
        return 0.0;
    double sum = 0.0;
    for (std::size_t i = 0; i < count; ++i)
        sum += (a[i] - b[i]) * (a[i] - b[i]);
    return std::sqrt(sum / static_cast<double>(count));
}

}  // namespace CorvelaneTest
