/*
 * Each test opens a fixture with or without leave for passthrough and looks at three things:
 * whether the decoder chose it, what source description it left in the registry, and which bytes
 * it delivers. The reference for those bytes is ffmpeg's own spdif output of the same file. The
 * later tests cover what happens to the burst stream on a seek, a rewind, a damaged packet and a
 * long run of seeks.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "sound/decoder/AudioFileDecoder.h"
#include "sound/registry/BackendRegistry.h"
#include "tests/sound/decoder/DecoderSupport.h"
#include "tests/support/Fixtures.h"

namespace Corvelane {
namespace {

using namespace CorvelaneTest;

constexpr std::size_t ac3BurstBytes = 6144;  // 1536 frames of 16-bit stereo
constexpr std::uint8_t burstPreamble[] = {0x72, 0xF8, 0x1F, 0x4E};

// Copies the first audio stream without decoding it, so the output holds the file's own packets in
// their burst wrapping, read from ffmpeg's standard output.
std::vector<std::uint8_t> ffmpegBursts(const std::filesystem::path& file)
{
    const CommandResult result =
        runCommand("ffmpeg -hide_banner -nostdin -loglevel error -i " + shellQuote(file.string()) + " -map 0:a:0 -c copy -f spdif -");
    EXPECT_EQ(result.exitCode, 0);
    return {result.output.begin(), result.output.end()};
}

// Permission is given before open, so that it is in force when the decoder settles its format. A
// failed ASSERT leaves only this helper: the calling test carries on with a decoder that did not
// open.
void openWithPassthrough(AudioFileDecoder& decoder, const std::filesystem::path& file)
{
    decoder.setPassthroughAllowed(true);
    std::string error;
    ASSERT_TRUE(decoder.open(file, error)) << error;
}

struct BurstCase {
    const char* file;
    std::uint16_t tag;
};

// GoogleTest finds this by argument lookup and shows the file name for a case; without it the raw
// bytes of the struct, pointer included, would be printed.
void PrintTo(const BurstCase& c, std::ostream* out)
{
    *out << c.file;
}

class Passthrough : public ::testing::TestWithParam<BurstCase> {};

TEST_P(Passthrough, BurstsAreThoseOfFfmpegsSpdifMuxer)
{
    const BurstCase c = GetParam();
    AudioFileDecoder decoder;
    openWithPassthrough(decoder, fixture(c.file));
    ASSERT_TRUE(decoder.isPassthrough());
    // This has to stay a reference: the registry lookup below goes by the address of the decoder's
    // own record, and a copy would have another address.
    const AudioFormat& format = decoder.format();
    EXPECT_EQ(format.sampleRate, 48000u);
    EXPECT_EQ(format.channels, 2);
    EXPECT_EQ(format.bitsPerSample, 16);
    EXPECT_EQ(format.blockAlign, 4);
    // Two 16-bit channels make a 4-byte frame, and 48000 of them a second make 192000 bytes.
    EXPECT_EQ(format.bytesPerSecond, 192000u);
    SourceFormat source;
    ASSERT_TRUE(BackendRegistry::instance().request(&format, source));
    EXPECT_TRUE(source.passthrough);
    EXPECT_EQ(source.iecFormatTag, c.tag);
    // The source description keeps the six channels of the coded sound, while the stream that
    // carries it is declared as two.
    EXPECT_EQ(source.channels, 6);
    EXPECT_EQ(source.channelMask, 3u);
    EXPECT_EQ(source.sampleRate, 48000u);

    const std::vector<std::uint8_t> ours = readAll(decoder);
    EXPECT_TRUE(decoder.lastError().empty()) << decoder.lastError();
    const std::vector<std::uint8_t> theirs = ffmpegBursts(fixture(c.file));
    ASSERT_FALSE(theirs.empty());
    // The size check does not end the test, so when the lengths differ the position of the first
    // difference is still reported.
    EXPECT_EQ(ours.size(), theirs.size());
    EXPECT_EQ(firstDifference(ours, theirs), -1);
    ASSERT_GE(ours.size(), 4u);
    EXPECT_EQ(std::memcmp(ours.data(), burstPreamble, 4), 0);
}

INSTANTIATE_TEST_SUITE_P(Codecs, Passthrough,
                         ::testing::Values(BurstCase{"sound/ac3-51.ac3", 0x0092}, BurstCase{"passthrough/ac3-51.mkv", 0x0092},
                                           BurstCase{"sound/dts.dts", 8}));

TEST(Passthrough, Ac3BurstsAreWholeAndAligned)
{
    AudioFileDecoder decoder;
    openWithPassthrough(decoder, fixture("sound/ac3-51.ac3"));
    const std::vector<std::uint8_t> bytes = readAll(decoder);
    // The remainder is checked first, so the loop below can step by whole bursts and compare four
    // bytes at each start without running past the end.
    ASSERT_EQ(bytes.size() % ac3BurstBytes, 0u);
    ASSERT_GT(bytes.size() / ac3BurstBytes, 50u);
    for (std::size_t at = 0; at < bytes.size(); at += ac3BurstBytes)
        ASSERT_EQ(std::memcmp(bytes.data() + at, burstPreamble, 4), 0) << "burst at " << at;
}

class NotPassedThrough : public ::testing::TestWithParam<const char*> {};

// For these codecs the permission alone changes nothing: the decoder falls back to its 64-bit
// samples, and the registry entry carries neither the passthrough mark nor a format tag.
TEST_P(NotPassedThrough, PlaysAsPcm)
{
    AudioFileDecoder decoder;
    openWithPassthrough(decoder, fixture(GetParam()));
    EXPECT_FALSE(decoder.isPassthrough());
    EXPECT_EQ(decoder.format().bitsPerSample, 64);
    SourceFormat source;
    ASSERT_TRUE(BackendRegistry::instance().request(&decoder.format(), source));
    EXPECT_FALSE(source.passthrough);
    EXPECT_EQ(source.iecFormatTag, 0);
    EXPECT_FALSE(readFrames(decoder, 1000).empty());
}

INSTANTIATE_TEST_SUITE_P(Codecs, NotPassedThrough,
                         ::testing::Values("sound/eac3.eac3", "passthrough/truehd.mka", "sound/aac.m4a", "sound/flac16.flac"));

// Passthrough has to be asked for. The same AC-3 file, opened without the permission, comes out as
// six channels of 64-bit samples.
TEST(Passthrough, NotAllowedDecodesAc3)
{
    AudioFileDecoder decoder;
    std::string error;
    ASSERT_TRUE(decoder.open(fixture("sound/ac3-51.ac3"), error)) << error;
    EXPECT_FALSE(decoder.isPassthrough());
    EXPECT_EQ(decoder.format().channels, 6);
    EXPECT_EQ(decoder.format().bitsPerSample, 64);
}

// The bursts after a seek to 1 s begin with the first packet at or after 48000 frames: AC-3
// packets hold 1536 frames, so it is packet 32 of the whole stream.
TEST(Passthrough, SeekStartsAtTheFirstPacketFromTheTarget)
{
    for (const char* file : {"sound/ac3-51.ac3", "passthrough/ac3-51.mkv"}) {
        AudioFileDecoder decoder;
        openWithPassthrough(decoder, fixture(file));
        const std::vector<std::uint8_t> whole = readAll(decoder);
        std::string error;
        ASSERT_TRUE(decoder.seek(48000, error)) << error;
        ASSERT_TRUE(decoder.isPassthrough());
        const std::vector<std::uint8_t> after = readAll(decoder);
        // Packet 31 starts at frame 47616, before the target, and packet 32 at 49152, so 32 * 6144
        // = 196608 bytes are missing from the front.
        const std::size_t first = 32 * ac3BurstBytes;
        ASSERT_EQ(after.size(), whole.size() - first) << file;
        EXPECT_EQ(std::memcmp(after.data(), whole.data() + first, after.size()), 0) << file;

        // Rewinding after the seek must bring back the skipped packets too, with nothing left over
        // from the earlier reads.
        ASSERT_TRUE(decoder.rewind(error)) << error;
        EXPECT_EQ(firstDifference(readAll(decoder), whole), -1) << file;
    }
}

// A DTS packet that the muxer cannot read ends the stream with the wrapping message; the bursts
// before it were delivered.
TEST(Passthrough, ADamagedPacketEndsTheStreamWithItsMessage)
{
    // In Matroska the container marks where packets begin and end, so a packet whose sync bytes
    // are wiped still reaches the muxer as one packet instead of being lost in a search for the
    // next sync.
    TempDir dir;
    ASSERT_EQ(runCommand("ffmpeg -nostdin -v error -i " + shellQuote(fixture("sound/dts.dts").string()) + " -c copy "
                         + shellQuote((dir / "dts.mkv").string()))
                  .exitCode,
              0);
    std::vector<std::uint8_t> bytes = readBytes(dir / "dts.mkv");
    const std::uint8_t sync[] = {0x7F, 0xFE, 0x80, 0x01};
    int found = 0;
    // The counter moves only on a match, since && skips it otherwise. The 20th match is wiped and
    // the scan goes on, so the total can be checked afterwards.
    for (std::size_t i = 0; i + 4 <= bytes.size(); ++i)
        if (std::memcmp(bytes.data() + i, sync, 4) == 0 && ++found == 20)
            std::memset(bytes.data() + i, 0, 4);
    // The exact count ties the test to this fixture: a stray match inside packet data would shift
    // which packet is the 20th and make the expected length below wrong.
    ASSERT_EQ(found, 188);
    writeBytes(dir / "bad.mkv", bytes.data(), bytes.size());
    AudioFileDecoder decoder;
    openWithPassthrough(decoder, dir / "bad.mkv");
    ASSERT_TRUE(decoder.isPassthrough());
    const std::vector<std::uint8_t> delivered = readAll(decoder);
    EXPECT_EQ(decoder.lastError(),
              "The compressed audio packet could not be wrapped for the receiver: Invalid data found when processing input");
    // A burst of 512 frames at 4 bytes each is 2048 bytes, so the 19 intact packets give 38912.
    EXPECT_EQ(delivered.size(), 19u * 2048);  // 512-frame bursts before the damaged packet
}

// Every seek makes a fresh muxer; under LeakSanitizer none of them may stay behind.
TEST(Passthrough, ThousandSeeksKeepNothing)
{
    AudioFileDecoder decoder;
    openWithPassthrough(decoder, fixture("passthrough/ac3-51.mkv"));
    std::vector<std::uint8_t> buffer(ac3BurstBytes);
    std::string error;
    for (int i = 0; i < 1000; ++i) {
        // The targets run from 0 to 118800 frames in steps of 1200, ten times over, and so mostly
        // fall inside a packet of 1536 frames rather than on its start.
        ASSERT_TRUE(decoder.seek(static_cast<std::uint64_t>(i % 100) * 1200, error)) << error;
        // Reading one whole burst after each seek makes the new muxer do work before it is
        // replaced.
        ASSERT_EQ(decoder.read(buffer.data(), buffer.size()), buffer.size());
        ASSERT_EQ(std::memcmp(buffer.data(), burstPreamble, 4), 0);
    }
}

}  // namespace
}  // namespace Corvelane
