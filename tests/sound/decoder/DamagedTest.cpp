/*
 * Feeds the decoder broken audio and checks where it carries on and where it gives up. Two tests
 * zero a run of AAC packets on either side of the limit of 256 skipped packets, and the third cuts
 * a FLAC file short, which must count as a normal end.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "sound/decoder/AudioFileDecoder.h"
#include "tests/sound/decoder/DecoderSupport.h"
#include "tests/support/Fixtures.h"

namespace Corvelane {
namespace {

using namespace CorvelaneTest;

TEST(DamagedAudio, TwoHundredFiftySixDamagedPacketsAreSkipped)
{
    TempDir dir;
    AudioFileDecoder decoder;
    std::string error;
    // The range is half-open: frames 20 to 275 are damaged, exactly 256 of them.
    ASSERT_TRUE(decoder.open(damagedAacCopy(dir, 20, 20 + 256), error)) << error;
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
    ASSERT_TRUE(decoder.open(damagedAacCopy(dir, 20, 20 + 257), error)) << error;
    const auto all = readAll(decoder);
    EXPECT_EQ(decoder.lastError(), "An audio packet could not be decoded: Invalid data found when processing input");
    EXPECT_EQ(decoder.decodeErrorCount(), 256u);
    // The clip has one channel of 8-byte samples, so this is 21 packets of 1024 frames, or 172032
    // bytes: the 20 good packets before the damage and one to spare.
    EXPECT_LE(all.size(), 21u * 1024 * 8);
    std::uint8_t byte;
    // The failure lasts: further reads deliver nothing until a seek or rewind.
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
    // The whole clip is 88200 frames of two 8-byte samples, 1411200 bytes, so the cut must cost
    // some sound.
    EXPECT_LT(all.size(), 88200u * 16);
    EXPECT_TRUE(decoder.lastError().empty()) << decoder.lastError();
}

}  // namespace
}  // namespace Corvelane
