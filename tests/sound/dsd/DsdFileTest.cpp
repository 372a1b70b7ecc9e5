/*
 * Checks DSD files end to end: the tests write DSF and DSDIFF files from modulated tones or fixed
 * patterns, open them with AudioFileDecoder and judge the PCM that comes out. They cover the
 * reported format, the choice of output rate, level, seeking, and files that are cut short,
 * misdeclared or empty. The output policy is set before open(), which fixes the PCM rate and so
 * the length. Samples are compared as interleaved doubles, bit for bit where two paths must agree.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "sound/decoder/AudioFileDecoder.h"
#include "sound/dsd/DsdHeader.h"
#include "sound/registry/BackendRegistry.h"
#include "tests/sound/decoder/DecoderSupport.h"
#include "tests/support/DsdWriter.h"
#include "tests/support/Fixtures.h"

namespace Corvelane {
namespace {

using namespace CorvelaneTest;

constexpr std::uint32_t dsd64 = 2822400;

// Two different tones, so that a swapped or shifted channel shows.
std::vector<DsdChannel> stereoTones(std::uint32_t rate, std::uint64_t bytes, double amplitude = 0.5)
{
    return modulateTones(rate, bytes, {1000.0, 1500.0}, amplitude);
}

// Reads from the current position, so after a seek it returns just the rest of the stream.
std::vector<double> decodeAll(AudioFileDecoder& decoder)
{
    return asSamples(readAll(decoder));
}

class DsdFile : public ::testing::Test {
protected:
    TempDir dir;
};

TEST_F(DsdFile, DsfAndDsdiffOfTheSameBitsGiveIdenticalPcm)
{
    // 100000 bytes: not a whole number of DSF blocks, so the last block's padding must not count.
    const auto channels = stereoTones(dsd64, 100000);
    // 100000 bytes per channel fill 24 blocks of 4096 and part of a 25th. Counting the padding
    // would give 102400 bytes, and so 51200 frames instead of 50000.
    writeDsf(dir / "a.dsf", dsd64, channels);
    writeDsdiff(dir / "a.dff", dsd64, channels, 3);
    AudioFileDecoder dsf;
    AudioFileDecoder dff;
    std::string error;
    ASSERT_TRUE(dsf.open(dir / "a.dsf", error)) << error;
    ASSERT_TRUE(dff.open(dir / "a.dff", error)) << error;
    for (AudioFileDecoder* decoder : {&dsf, &dff}) {
        EXPECT_TRUE(decoder->isDsd());
        EXPECT_FALSE(decoder->isPassthrough());
        EXPECT_EQ(decoder->dsdRate(), dsd64);
        EXPECT_EQ(decoder->sourceBits(), 1);
        EXPECT_EQ(decoder->codecName(), "DSD64");
        // Two channels of one-bit samples: 2 x 2822400 = 5644800 bits per second. The 64-bit
        // factor makes the product 64 bits wide.
        EXPECT_EQ(decoder->bitRate(), 2 * std::int64_t{dsd64});
        EXPECT_EQ(decoder->format().sampleRate, 176400u);
        EXPECT_EQ(decoder->format().channels, 2);
        EXPECT_EQ(decoder->format().bitsPerSample, 64);
        EXPECT_EQ(decoder->lengthFrames(), 50000u);  // bytes / decimation 2
        SourceFormat source;
        ASSERT_TRUE(BackendRegistry::instance().request(&decoder->format(), source));
        EXPECT_EQ(source.dsdRate, dsd64);
        // What the registry reports differs from the decoder's own format: 24 valid bits in a
        // 32-bit container, while the decoder delivers 64-bit samples.
        EXPECT_EQ(source.validBits, 24);
        EXPECT_EQ(source.containerBits, 32);
        EXPECT_EQ(source.sampleRate, 176400u);
        EXPECT_FALSE(source.lossless);
    }
    const std::vector<double> a = decodeAll(dsf);
    const std::vector<double> b = decodeAll(dff);
    EXPECT_TRUE(dsf.lastError().empty()) << dsf.lastError();
    ASSERT_EQ(a.size(), 2u * 50000);
    ASSERT_EQ(b.size(), a.size());
    // memcmp is stricter than comparing doubles, as it also tells 0.0 from -0.0.
    EXPECT_EQ(std::memcmp(a.data(), b.data(), a.size() * sizeof(double)), 0);
}

// policy44 applies to multiples of 44.1 kHz and policy48 to multiples of 48 kHz; each divides the
// family's top rate, 176400 or 192000.
struct PolicyCase {
    std::uint32_t dsdRate;
    std::uint32_t policy44;
    std::uint32_t policy48;
    std::uint32_t pcmRate;
};

class DsdPolicy : public ::testing::TestWithParam<PolicyCase> {};

TEST_P(DsdPolicy, ChoosesThePcmRate)
{
    const PolicyCase c = GetParam();
    TempDir dir;
    writeDsf(dir / "p.dsf", c.dsdRate, stereoTones(c.dsdRate, 20000));
    AudioFileDecoder decoder;
    // Must come before open(), where the rate is chosen.
    decoder.setDsdOutputPolicy(c.policy44, c.policy48);
    std::string error;
    ASSERT_TRUE(decoder.open(dir / "p.dsf", error)) << error;
    EXPECT_EQ(decoder.format().sampleRate, c.pcmRate);
    // DSD bytes of one channel per PCM frame: 2822400 / 88200 / 8 = 4, so 20000 bytes give 5000
    // frames and 10000 samples.
    const std::uint64_t bytesPerFrame = c.dsdRate / c.pcmRate / 8;
    EXPECT_EQ(decoder.lengthFrames(), 20000 / bytesPerFrame);
    EXPECT_EQ(decodeAll(decoder).size(), 2 * (20000 / bytesPerFrame));
}

// The rows with 3 and 8 show that a divisor other than 1, 2 or 4 acts like 1, giving 176400 or
// 192000. Several rows set the other family's divisor too, which must have no effect.
const PolicyCase policyCases[] = {
    {2822400, 1, 1, 176400}, {2822400, 2, 1, 88200}, {2822400, 4, 1, 44100}, {2822400, 3, 8, 176400},
    {5644800, 1, 4, 176400}, {3072000, 4, 1, 192000}, {3072000, 3, 8, 192000}, {3072000, 1, 2, 96000},
};

INSTANTIATE_TEST_SUITE_P(Rates, DsdPolicy, ::testing::ValuesIn(policyCases));

TEST_F(DsdFile, RefusesARateThatDoesNotDecimate)
{
    writeDsf(dir / "slow.dsf", 705600, stereoTones(705600, 4096));
    AudioFileDecoder decoder;
    std::string error;
    EXPECT_FALSE(decoder.open(dir / "slow.dsf", error));
    EXPECT_EQ(error, "This DSD sample rate is not supported.");
    // A refused file must not leave the decoder reporting DSD.
    EXPECT_FALSE(decoder.isDsd());
}

TEST_F(DsdFile, SilencePatternDecodesNearZero)
{
    // 0x69 is 01101001, four set bits and four clear ones, so each byte averages to zero.
    writeDsf(dir / "idle.dsf", dsd64, {DsdChannel(30000, 0x69), DsdChannel(30000, 0x69)});
    AudioFileDecoder decoder;
    std::string error;
    ASSERT_TRUE(decoder.open(dir / "idle.dsf", error)) << error;
    const std::vector<double> samples = decodeAll(decoder);
    // 30000 bytes at 2 per frame are 15000 frames, times two channels.
    ASSERT_EQ(samples.size(), 30000u);
    for (const double sample : samples)
        ASSERT_LT(std::fabs(sample), 1e-4);
}

// Gives the level of one channel relative to an RMS of 1.0, leaving out skipFrames frames at both
// ends, where the filter runs in and out. There must be more than 2 x skipFrames frames, or the
// mean is 0 / 0 and the result is NaN.
double rmsDb(const std::vector<double>& samples, std::size_t channels, std::size_t channel, std::size_t skipFrames)
{
    double sum = 0.0;
    std::size_t count = 0;
    for (std::size_t i = skipFrames * channels + channel; i + skipFrames * channels < samples.size(); i += channels) {
        sum += samples[i] * samples[i];
        ++count;
    }
    return 10.0 * std::log10(sum / static_cast<double>(count));
}

// The level of a -6 dB tone agrees with FFmpeg's own DSD decoder (at its native byte rate).
TEST_F(DsdFile, ToneLevelMatchesFfmpegsDsdDecoder)
{
    const std::uint64_t bytes = dsd64 / 8;  // one second
    writeDsf(dir / "tone.dsf", dsd64, modulateTones(dsd64, bytes, {1000.0, 1000.0}, 0.5));
    AudioFileDecoder decoder;
    std::string error;
    ASSERT_TRUE(decoder.open(dir / "tone.dsf", error)) << error;
    const std::vector<double> ours = decodeAll(decoder);
    const std::vector<double> theirs = asSamples(ffmpegPcm(dir / "tone.dsf", 0));
    ASSERT_GT(theirs.size(), 100000u);
    for (std::size_t channel = 0; channel < 2; ++channel) {
        // The skips differ because the rates do: 17640 frames at 176400 Hz and 35280 at 352800 Hz
        // are both 0.1 seconds.
        const double ourLevel = rmsDb(ours, 2, channel, 17640);
        const double theirLevel = rmsDb(theirs, 2, channel, 35280);
        EXPECT_NEAR(ourLevel, theirLevel, 0.1);
        // A sine's RMS is its peak over the square root of 2, so an amplitude of 0.5 should read
        // about -9.03 dB.
        EXPECT_NEAR(ourLevel, 20.0 * std::log10(0.5 / std::sqrt(2.0)), 0.3);
    }
}

struct SeekCase {
    const char* name;
    std::uint32_t policy;  // 2: DSD64 at 88.2 kHz, an odd filter length; 1: 176.4 kHz, even
};

void PrintTo(const SeekCase& c, std::ostream* out)
{
    *out << c.name;
}

class DsdSeek : public ::testing::TestWithParam<SeekCase> {};

TEST_P(DsdSeek, EqualsContinuousPlayBitForBit)
{
    TempDir dir;
    writeDsf(dir / "s.dsf", dsd64, stereoTones(dsd64, 200000));
    writeDsdiff(dir / "s.dff", dsd64, stereoTones(dsd64, 200000));
    for (const char* file : {"s.dsf", "s.dff"}) {
        AudioFileDecoder decoder;
        decoder.setDsdOutputPolicy(GetParam().policy, 1);
        std::string error;
        ASSERT_TRUE(decoder.open(dir / file, error)) << error;
        const std::vector<double> whole = decodeAll(decoder);
        const std::uint64_t frames = decoder.lengthFrames();
        ASSERT_EQ(whole.size(), 2 * frames);
        // Frames 0 and 1 have filter windows that begin before the stream, and the window of
        // frames - 5 runs past its end. The others lie in the middle, where the filter needs the
        // real bytes before the target; starting it from silence there would change the first
        // samples.
        for (const std::uint64_t target : {std::uint64_t{0}, std::uint64_t{1}, std::uint64_t{37}, frames / 3,
                                           frames / 2 + 1, frames - 5}) {
            ASSERT_TRUE(decoder.seek(target, error)) << error;
            const std::vector<double> part = readFrames(decoder, 600);
            // Near the end fewer than 600 frames are left: from frames - 5 just 5.
            const std::uint64_t expected = std::min<std::uint64_t>(600, frames - target);
            ASSERT_EQ(part.size(), 2 * expected) << file << " at " << target;
            EXPECT_EQ(std::memcmp(part.data(), whole.data() + 2 * target, part.size() * sizeof(double)), 0)
                << file << " at " << target;
        }
        ASSERT_TRUE(decoder.rewind(error)) << error;
        const std::vector<double> again = decodeAll(decoder);
        ASSERT_EQ(again.size(), whole.size());
        EXPECT_EQ(std::memcmp(again.data(), whole.data(), whole.size() * sizeof(double)), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(FilterLengths, DsdSeek,
                         ::testing::Values(SeekCase{"odd", 2}, SeekCase{"even", 1}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(DsdFile, TruncatedDataEndsWhereTheBytesDo)
{
    writeDsf(dir / "t.dsf", dsd64, stereoTones(dsd64, 40960));
    std::vector<std::uint8_t> bytes = readBytes(dir / "t.dsf");
    bytes.resize(92 + 4 * 4096 * 2);  // the headers and four blocks per channel of ten
    writeBytes(dir / "cut.dsf", bytes.data(), bytes.size());
    AudioFileDecoder decoder;
    std::string error;
    ASSERT_TRUE(decoder.open(dir / "cut.dsf", error)) << error;
    // The header declares 20480 frames, more than the file holds: the length is FFmpeg's estimate.
    EXPECT_LE(decoder.lengthFrames(), 4u * 4096 / 2);
    // Four blocks of 4096 bytes at 2 bytes per frame make 8192 frames, so 16384 samples. Running
    // out of data early counts as the end and not as an error.
    const std::vector<double> samples = decodeAll(decoder);
    EXPECT_TRUE(decoder.lastError().empty());
    EXPECT_EQ(samples.size(), 2u * 4 * 4096 / 2);
}

TEST_F(DsdFile, SampleCountBeyondTheFileIsNoLength)
{
    writeDsf(dir / "a.dsf", dsd64, stereoTones(dsd64, 40960));
    std::vector<std::uint8_t> bytes = readBytes(dir / "a.dsf");
    // All eight bytes set make the largest 64-bit count, which arithmetic on the length could
    // overflow.
    std::fill_n(bytes.begin() + 64, 8, 0xFF);  // the sample count per channel
    writeBytes(dir / "absurd.dsf", bytes.data(), bytes.size());
    AudioFileDecoder decoder;
    std::string error;
    ASSERT_TRUE(decoder.open(dir / "absurd.dsf", error)) << error;
    // The bound is what the file could hold: its size over two channels and 2 bytes per frame. The
    // headers are included, so it lies slightly above the true 20480.
    EXPECT_LE(decoder.lengthFrames(), bytes.size() / 2 / 2);
    EXPECT_EQ(decodeAll(decoder).size(), 2u * 40960 / 2);
    EXPECT_TRUE(decoder.lastError().empty()) << decoder.lastError();
    // A seek lands in the data and delivers the rest of it.
    ASSERT_TRUE(decoder.seek(10240, error)) << error;
    EXPECT_EQ(decodeAll(decoder).size(), 2u * (20480 - 10240));
}

TEST(DsdHeaderOnly, OpensAndEndsAtOnce)
{
    TempDir dir;
    writeDsf(dir / "empty.dsf", dsd64, {DsdChannel(), DsdChannel()});
    writeDsdiff(dir / "empty.dff", dsd64, {DsdChannel(), DsdChannel()});
    for (const char* name : {"empty.dsf", "empty.dff"}) {
        AudioFileDecoder decoder;
        std::string error;
        // Either outcome is accepted for a file without audio: a refusal that carries a message,
        // or an open file of length 0 that ends at once without an error.
        if (!decoder.open(dir / name, error)) {
            EXPECT_FALSE(error.empty()) << name;
            continue;
        }
        EXPECT_EQ(decoder.lengthFrames(), 0u) << name;
        EXPECT_TRUE(decodeAll(decoder).empty()) << name;
        EXPECT_TRUE(decoder.lastError().empty()) << name << ": " << decoder.lastError();
    }
}

}  // namespace
}  // namespace Corvelane
