#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>

#include "sound/decoder/AudioFileDecoder.h"
#include "tests/sound/decoder/DecoderSupport.h"
#include "tests/support/Fixtures.h"

namespace Corvelane {
namespace {

using namespace CorvelaneTest;

// Frames read after each seek.
constexpr std::uint64_t seekReadFrames = 6000;

struct SeekCase {
    const char* name;
    const char* file;
    // Lossy decoders need a while after a seek before they agree with continuous decoding;
    // lossless ones agree at once, bit for bit.
    std::uint64_t settleFrames;
    double tolerance;  // RMS difference allowed once settled; 0 means bit for bit
};

void PrintTo(const SeekCase& c, std::ostream* out)
{
    *out << c.name;
}

class SeekAgreesWithContinuousDecoding : public ::testing::TestWithParam<SeekCase> {};

// Targets: 0, 1 s, around the packet sizes of the WAV demuxer (1024 frames) and of FLAC (4096),
// the last frame and past the end.
std::vector<std::uint64_t> seekTargets(std::uint64_t length, std::uint32_t rate)
{
    return {0, 1023, 1024, 1025, 4095, 4096, 4097, rate, length - 1, length, length + 5000};
}

TEST_P(SeekAgreesWithContinuousDecoding, AtEveryTarget)
{
    const SeekCase c = GetParam();
    AudioFileDecoder decoder;
    std::string error;
    ASSERT_TRUE(decoder.open(fixture(std::string("sound/") + c.file), error)) << error;
    const std::uint64_t channels = decoder.format().channels;
    const std::vector<double> continuous = asSamples(readAll(decoder));
    const std::uint64_t length = continuous.size() / channels;
    ASSERT_GT(length, 0u);
    if (decoder.lengthFrames() != 0) {
        EXPECT_NEAR(static_cast<double>(decoder.lengthFrames()), static_cast<double>(length), 2048.0);
    }

    for (const std::uint64_t target : seekTargets(length, decoder.format().sampleRate)) {
        SCOPED_TRACE("target frame " + std::to_string(target));
        ASSERT_TRUE(decoder.seek(target, error)) << error;
        const std::vector<double> got = readFrames(decoder, seekReadFrames);
        EXPECT_TRUE(decoder.lastError().empty()) << decoder.lastError();
        const std::uint64_t start = std::min(target, decoder.lengthFrames() != 0 ? std::min(decoder.lengthFrames(), length) : length);
        const std::uint64_t expectedFrames = std::min(seekReadFrames, length - std::min(start, length));
        const std::vector<double> expected(continuous.begin() + static_cast<std::ptrdiff_t>(start * channels),
                                           continuous.begin() + static_cast<std::ptrdiff_t>((start + expectedFrames) * channels));
        if (c.tolerance == 0.0) {
            ASSERT_EQ(got.size(), expected.size());
            EXPECT_TRUE(got == expected);
            continue;
        }
        EXPECT_NEAR(static_cast<double>(got.size()), static_cast<double>(expected.size()), 2.0 * channels);
        if (expected.size() <= c.settleFrames * channels)
            continue;
        const std::vector<double> settledGot(got.begin() + static_cast<std::ptrdiff_t>(c.settleFrames * channels), got.end());
        const std::vector<double> settledExpected(expected.begin() + static_cast<std::ptrdiff_t>(c.settleFrames * channels),
                                                  expected.end());
        EXPECT_LT(rmsDifference(settledGot, settledExpected), c.tolerance);
    }
}

const SeekCase seekCases[] = {
    {"WavS16", "wav-s16.wav", 0, 0.0},
    {"WavF32", "wav-f32.wav", 0, 0.0},
    {"Flac24", "flac24.flac", 0, 0.0},
    {"Alac", "alac.m4a", 0, 0.0},
    {"WavPack", "wavpack.wv", 0, 0.0},
    {"Mp3", "mp3.mp3", 4 * 1152, 1e-4},
    {"Aac", "aac.m4a", 3 * 1024, 1e-4},
};

INSTANTIATE_TEST_SUITE_P(Files, SeekAgreesWithContinuousDecoding, ::testing::ValuesIn(seekCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Opus needs about 0.55 s to settle, so its seeks are checked with a longer read.
TEST(AudioFileDecoderSeek, OpusSettlesAfterAboutHalfASecond)
{
    AudioFileDecoder decoder;
    std::string error;
    ASSERT_TRUE(decoder.open(fixture("sound/opus.opus"), error)) << error;
    const std::vector<double> continuous = asSamples(readAll(decoder));
    constexpr std::uint64_t target = 30000;
    constexpr std::uint64_t settle = 26400;  // 0.55 s at 48 kHz
    ASSERT_TRUE(decoder.seek(target, error)) << error;
    const std::vector<double> got = readFrames(decoder, 40000);
    ASSERT_EQ(got.size(), 2 * 40000u);
    const std::vector<double> settledGot(got.begin() + 2 * settle, got.end());
    const std::vector<double> settledExpected(continuous.begin() + 2 * (target + settle),
                                              continuous.begin() + 2 * (target + 40000));
    EXPECT_LT(rmsDifference(settledGot, settledExpected), 1e-3);
}

// An MPEG-TS file starts at 1.4 s: frames count from the stream's first sample, so a seek to
// 1 s lands 1 s into the sound, not at its start.
TEST(AudioFileDecoderSeek, MpegTsCountsFromTheFirstSample)
{
    AudioFileDecoder decoder;
    std::string error;
    ASSERT_TRUE(decoder.open(fixture("sound/mpegts.ts"), error)) << error;
    const std::vector<double> continuous = asSamples(readAll(decoder));
    constexpr std::uint64_t target = 44100;
    constexpr std::uint64_t settle = 2 * 1152;
    ASSERT_TRUE(decoder.seek(target, error)) << error;
    const std::vector<double> got = readFrames(decoder, 20000);
    ASSERT_EQ(got.size(), 2 * 20000u);
    const std::vector<double> settledGot(got.begin() + 2 * settle, got.end());
    const std::vector<double> settledExpected(continuous.begin() + 2 * (target + settle),
                                              continuous.begin() + 2 * (target + 20000));
    EXPECT_LT(rmsDifference(settledGot, settledExpected), 1e-4);

    ASSERT_TRUE(decoder.rewind(error)) << error;
    EXPECT_TRUE(readFrames(decoder, 20000) == std::vector<double>(continuous.begin(), continuous.begin() + 40000));
}

// The frames of the continuous decoding that GOT equals, searched within RADIUS frames of
// TARGET; -1 when none.
std::int64_t matchingFrame(const std::vector<double>& continuous, const std::vector<double>& got,
                           std::uint64_t target, std::uint64_t radius)
{
    for (std::uint64_t at = target - std::min(target, radius); at <= target + radius; ++at)
        if (std::equal(got.begin(), got.end(), continuous.begin() + static_cast<std::ptrdiff_t>(2 * at)))
            return static_cast<std::int64_t>(at);
    return -1;
}

// In Matroska the seek goes through the video stream's cues. Its time stamps are milliseconds,
// so a FLAC block starts up to half a millisecond (22 frames) away from its true frame; and the
// demuxer lands on the video key frame's cluster, whose first audio block may start after the
// target (by at most one block of 4608 frames here).
TEST(AudioFileDecoderSeek, MatroskaWithVideoLandsWithinTheContainersPrecision)
{
    AudioFileDecoder decoder;
    std::string error;
    ASSERT_TRUE(decoder.open(fixture("sound/with-video.mkv"), error)) << error;
    const std::vector<double> continuous = asSamples(readAll(decoder));
    for (const std::uint64_t target : {30000u, 44100u, 70001u}) {
        SCOPED_TRACE("target frame " + std::to_string(target));
        ASSERT_TRUE(decoder.seek(target, error)) << error;
        const std::vector<double> got = readFrames(decoder, 4000);
        ASSERT_EQ(got.size(), 8000u);
        const std::int64_t at = matchingFrame(continuous, got, target, 4608 + 23);
        EXPECT_GE(at, static_cast<std::int64_t>(target) - 23);
    }
}

// A file name as a test name: "flac-cli.flac" -> "flac_cli_flac".
std::string fileTestName(std::string name)
{
    std::replace_if(name.begin(), name.end(), [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); }, '_');
    return name;
}

// Priming samples (Opus's pre-skip, an encoder's delay) are dropped at open; a rewind or a seek
// to frame 0 drops them just the same, so the start sounds as it did the first time.
class ReturnToTheStart : public ::testing::TestWithParam<const char*> {};

TEST_P(ReturnToTheStart, DropsThePrimingAsTheOpenDoes)
{
    AudioFileDecoder decoder;
    std::string error;
    ASSERT_TRUE(decoder.open(fixture(std::string("sound/") + GetParam()), error)) << error;
    const std::vector<double> first = readFrames(decoder, 20000);
    ASSERT_EQ(first.size(), 2 * 20000u);
    ASSERT_TRUE(decoder.seek(30000, error)) << error;
    readFrames(decoder, 1000);
    ASSERT_TRUE(decoder.rewind(error)) << error;
    EXPECT_TRUE(readFrames(decoder, 20000) == first) << "after rewind";
    ASSERT_TRUE(decoder.seek(0, error)) << error;
    EXPECT_TRUE(readFrames(decoder, 20000) == first) << "after a seek to 0";
}

INSTANTIATE_TEST_SUITE_P(Files, ReturnToTheStart,
                         ::testing::Values("opus.opus", "opusenc.opus", "gst-opus.opus", "vorbis.ogg", "mp3.mp3",
                                           "aac.m4a", "flac-cli.flac", "opusenc.mkv", "opusenc.webm",
                                           "gst-opus.webm", "vorbis.webm", "gst-vorbis.webm"),
                         [](const auto& info) { return fileTestName(info.param); });

// The offset, within RADIUS frames, at which GOT (read after a seek to TARGET) agrees best with
// the continuous decoding, once the decoder has settled: SETTLE frames in, over WINDOW frames.
std::int64_t landingOffset(const std::vector<double>& continuous, const std::vector<double>& got, std::uint64_t target,
                           std::uint64_t settle, std::uint64_t window, std::int64_t radius)
{
    const std::vector<double> settled(got.begin() + static_cast<std::ptrdiff_t>(2 * settle),
                                      got.begin() + static_cast<std::ptrdiff_t>(2 * (settle + window)));
    std::int64_t best = 0;
    double bestDifference = 1e300;
    for (std::int64_t offset = -radius; offset <= radius; ++offset) {
        const auto from = continuous.begin() + static_cast<std::ptrdiff_t>(2 * (static_cast<std::int64_t>(target + settle) + offset));
        const double difference = rmsDifference(settled, std::vector<double>(from, from + static_cast<std::ptrdiff_t>(2 * window)));
        if (difference < bestDifference) {
            bestDifference = difference;
            best = offset;
        }
    }
    return best;
}

// Matroska and WebM time their blocks in milliseconds: a seek lands within half a millisecond or
// so of its target (24 frames at 48 kHz; a block's time and the start's both rounded), never a
// whole block late (a Vorbis decoder gives nothing for the block it lands on) or by the Opus
// pre-skip early (which Matroska keeps as the track's codec delay, before the first sample).
// FFmpeg's Vorbis in WebM dates its first block 3 ms before the first sample the decoder gives
// (132 frames at 44.1 kHz): the open plays from that sample, a seek counts from the block.
struct MillisecondCase {
    const char* file;
    std::int64_t firstSampleFrame;
};

void PrintTo(const MillisecondCase& c, std::ostream* out)
{
    *out << c.file;
}

class SeekInMilliseconds : public ::testing::TestWithParam<MillisecondCase> {};

TEST_P(SeekInMilliseconds, LandsWithinTheContainersPrecision)
{
    const MillisecondCase c = GetParam();
    AudioFileDecoder decoder;
    std::string error;
    ASSERT_TRUE(decoder.open(fixture(std::string("sound/") + c.file), error)) << error;
    const std::vector<double> continuous = asSamples(readAll(decoder));
    constexpr std::uint64_t settle = 26400;
    constexpr std::uint64_t window = 4800;
    for (const std::uint64_t target : {1000u, 30000u, 44100u, 50017u}) {
        SCOPED_TRACE("target frame " + std::to_string(target));
        ASSERT_TRUE(decoder.seek(target, error)) << error;
        const std::vector<double> got = readFrames(decoder, settle + window);
        ASSERT_EQ(got.size(), 2 * (settle + window));
        const std::int64_t offset = landingOffset(continuous, got, target, settle, window, 2000) + c.firstSampleFrame;
        EXPECT_LE(std::abs(offset), 48) << "landed " << offset << " frames off";
    }
}

INSTANTIATE_TEST_SUITE_P(Files, SeekInMilliseconds,
                         ::testing::Values(MillisecondCase{"opusenc.mkv", 0}, MillisecondCase{"opusenc.webm", 0},
                                           MillisecondCase{"gst-opus.webm", 0}, MillisecondCase{"vorbis.webm", 132},
                                           MillisecondCase{"gst-vorbis.webm", 0}),
                         [](const auto& info) { return fileTestName(info.param.file); });

// Seeks after the stream has ended, and a second seek near the end, land where asked, on files
// of the reference encoders' tools, whose demuxers find their way back otherwise than on
// FFmpeg's own files.
class SeekNearTheEnd : public ::testing::TestWithParam<SeekCase> {};

TEST_P(SeekNearTheEnd, LandsOnTheTargetEveryTime)
{
    const SeekCase c = GetParam();
    AudioFileDecoder decoder;
    std::string error;
    ASSERT_TRUE(decoder.open(fixture(std::string("sound/") + c.file), error)) << error;
    const std::vector<double> continuous = asSamples(readAll(decoder));
    const std::uint64_t length = continuous.size() / 2;
    ASSERT_GT(length, 60000u);
    // Reading has ended: the first seek leaves the ended state, the second one starts near the end.
    for (const std::uint64_t target : {length - 20000, length - 8000, std::uint64_t{44100}}) {
        SCOPED_TRACE("target frame " + std::to_string(target));
        ASSERT_TRUE(decoder.seek(target, error)) << error;
        const std::vector<double> got = asSamples(readAll(decoder));
        EXPECT_TRUE(decoder.lastError().empty()) << decoder.lastError();
        // From the target to the end: as many frames as continuous decoding has there.
        ASSERT_EQ(got.size() / 2, length - target);
        const std::vector<double> tail(continuous.begin() + static_cast<std::ptrdiff_t>(2 * target), continuous.end());
        if (c.tolerance == 0.0) {
            EXPECT_TRUE(got == tail);
        } else if (got.size() > 2 * c.settleFrames) {
            const auto settled = static_cast<std::ptrdiff_t>(2 * c.settleFrames);
            EXPECT_LT(rmsDifference(std::vector<double>(got.begin() + settled, got.end()),
                                    std::vector<double>(tail.begin() + settled, tail.end())),
                      c.tolerance);
        }
    }
}

const SeekCase nearTheEndCases[] = {
    {"FlacCli", "flac-cli-long.flac", 0, 0.0},
    {"OpusEnc", "opusenc.opus", 26400, 1e-3},
    {"Vorbis", "vorbis.ogg", 26400, 1e-3},
    {"OggFlacCli", "flac-cli.oga", 0, 0.0},
    {"GstOpus", "gst-opus.opus", 26400, 1e-3},
    {"GstVorbis", "gst-vorbis.ogg", 26400, 1e-3},
};

INSTANTIATE_TEST_SUITE_P(Files, SeekNearTheEnd, ::testing::ValuesIn(nearTheEndCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(AudioFileDecoderSeek, SeekAndRewindLeaveTheEndedState)
{
    AudioFileDecoder decoder;
    std::string error;
    ASSERT_TRUE(decoder.open(fixture("sound/flac16.flac"), error)) << error;
    const auto all = readAll(decoder);
    std::uint8_t byte;
    EXPECT_EQ(decoder.read(&byte, 1), 0u);
    EXPECT_TRUE(decoder.lastError().empty());
    ASSERT_TRUE(decoder.rewind(error)) << error;
    EXPECT_EQ(readAll(decoder, 4096 * 3), all);
    ASSERT_TRUE(decoder.seek(0, error)) << error;
    EXPECT_EQ(readAll(decoder, 333), all);
}

}  // namespace
}  // namespace Corvelane
