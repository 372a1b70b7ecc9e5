#include <gtest/gtest.h>

#include <algorithm>

#include "sound/decoder/AudioFileDecoder.h"
#include "tests/sound/decoder/DecoderSupport.h"
#include "tests/support/Fixtures.h"

namespace Corvelane {
namespace {

using namespace CorvelaneTest;

struct AdtsFrame {
    std::size_t offset;
    std::size_t headerBytes;
    std::size_t length;
};

std::vector<AdtsFrame> adtsFrames(const std::vector<std::uint8_t>& bytes)
{
    std::vector<AdtsFrame> frames;
    std::size_t at = 0;
    while (at + 7 <= bytes.size() && bytes[at] == 0xFF && (bytes[at + 1] & 0xF0) == 0xF0) {
        const std::size_t header = (bytes[at + 1] & 1) ? 7 : 9;
        const std::size_t length = ((bytes[at + 3] & 3u) << 11) | (bytes[at + 4] << 3) | (bytes[at + 5] >> 5);
        frames.push_back({at, header, length});
        at += length;
    }
    return frames;
}

// The ADTS clip with the payloads of frames [FIRST, LAST) zeroed and their headers intact.
std::filesystem::path damagedCopy(const TempDir& dir, std::size_t first, std::size_t last)
{
    std::vector<std::uint8_t> bytes = readBytes(fixture("sound/aac96k.aac"));
    const std::vector<AdtsFrame> frames = adtsFrames(bytes);
    EXPECT_GE(frames.size(), 300u);
    for (std::size_t i = first; i < std::min(last, frames.size()); ++i)
        std::fill_n(bytes.begin() + static_cast<std::ptrdiff_t>(frames[i].offset + frames[i].headerBytes),
                    frames[i].length - frames[i].headerBytes, 0);
    const auto path = dir / "damaged.aac";
    writeBytes(path, bytes.data(), bytes.size());
    return path;
}

TEST(DamagedAudio, TwoHundredFiftySixDamagedPacketsAreSkipped)
{
    TempDir dir;
    AudioFileDecoder decoder;
    std::string error;
    ASSERT_TRUE(decoder.open(damagedCopy(dir, 20, 20 + 256), error)) << error;
    const auto all = readAll(decoder);
    EXPECT_TRUE(decoder.lastError().empty()) << decoder.lastError();
    EXPECT_EQ(decoder.decodeErrorCount(), 256u);
    EXPECT_GT(all.size(), 30u * 1024 * 8);  // the packets after the damage are decoded too
}

TEST(DamagedAudio, TheTwoHundredFiftySeventhStopsTheStream)
{
    TempDir dir;
    AudioFileDecoder decoder;
    std::string error;
    ASSERT_TRUE(decoder.open(damagedCopy(dir, 20, 20 + 257), error)) << error;
    const auto all = readAll(decoder);
    EXPECT_EQ(decoder.lastError(), "An audio packet could not be decoded: Invalid data found when processing input");
    EXPECT_EQ(decoder.decodeErrorCount(), 256u);
    EXPECT_LE(all.size(), 21u * 1024 * 8);
    std::uint8_t byte;
    EXPECT_EQ(decoder.read(&byte, 1), 0u);
    // A seek leaves the failed state.
    ASSERT_TRUE(decoder.rewind(error)) << error;
    EXPECT_TRUE(decoder.lastError().empty());
    EXPECT_EQ(readFrames(decoder, 1024).size(), 1024u);
}

TEST(DamagedAudio, TruncatedFileEndsWithoutError)
{
    TempDir dir;
    std::vector<std::uint8_t> bytes = readBytes(fixture("sound/flac16.flac"));
    bytes.resize(bytes.size() / 2 + 17);
    writeBytes(dir / "cut.flac", bytes.data(), bytes.size());
    AudioFileDecoder decoder;
    std::string error;
    ASSERT_TRUE(decoder.open(dir / "cut.flac", error)) << error;
    const auto all = readAll(decoder);
    EXPECT_GT(all.size(), 0u);
    EXPECT_LT(all.size(), 88200u * 16);
    EXPECT_TRUE(decoder.lastError().empty()) << decoder.lastError();
}

}  // namespace
}  // namespace Corvelane
