/*
 * Checks the conversion of one-bit DSD bytes to PCM, from the choice of the output rate through
 * the filter's design to the samples themselves. The rate tests compare the derived sizes with a
 * table worked out beforehand. The streaming tests feed random bytes to process() in one call and
 * byte by byte, then compare the results with each other and with referenceFrame(), a slow direct
 * sum over the converter's own taps. flush() is called after the data to obtain the frames whose
 * windows reach past its end.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "sound/dsd/DsdConverter.h"
#include "sound/dsd/DsdRate.h"

namespace Corvelane {
namespace {

// The decimation counts DSD bytes per PCM frame, so 2822400 / 8 / 176400 = 2. In each row ringSize
// is the smallest power of two that holds filterBytes + decimation: 125 + 4 = 129 no longer fits
// 128 and needs 256.
struct FilterCase {
    std::uint32_t dsdRate;
    std::uint32_t policy;
    std::uint32_t pcmRate;
    std::uint64_t decimation;
    std::uint64_t filterBytes;
    std::uint64_t ringSize;
};

void PrintTo(const FilterCase& c, std::ostream* out)
{
    *out << c.dsdRate << "Hz/" << c.policy;
}

// The DSD64 lines follow the design by hand: N = 333, 999, 1998 taps rounded up to whole bytes.
const FilterCase filterCases[] = {
    {2822400, 1, 176400, 2, 42, 64},      {2822400, 2, 88200, 4, 125, 256},    {2822400, 4, 44100, 8, 250, 512},
    {5644800, 1, 176400, 4, 84, 128},     {11289600, 1, 176400, 8, 167, 256},  {22579200, 1, 176400, 16, 333, 512},
    {3072000, 1, 192000, 2, 41, 64},      {6144000, 2, 96000, 8, 231, 256},
};

class DsdFilterDesign : public ::testing::TestWithParam<FilterCase> {};

TEST_P(DsdFilterDesign, MatchesTheParameterTable)
{
    const FilterCase c = GetParam();
    // The policy goes in twice because the second argument governs the 44.1 kHz family and the
    // third the 48 kHz family, and the table holds rates of both.
    EXPECT_EQ(dsdPcmRate(c.dsdRate, c.policy, c.policy), c.pcmRate);
    const DsdConverter converter(c.dsdRate, c.pcmRate, 2, false);
    ASSERT_TRUE(converter.prepared());
    EXPECT_EQ(converter.decimation(), c.decimation);
    EXPECT_EQ(converter.filterBytes(), c.filterBytes);
    EXPECT_EQ(converter.taps().size(), 8 * c.filterBytes);
    EXPECT_EQ(converter.ringSize(), c.ringSize);
    double sum = 0.0;
    for (const double tap : converter.taps())
        sum += tap;
    // Taps that sum to 1 give a gain of one at DC: a long run of set bits comes out as 1.0.
    EXPECT_NEAR(sum, 1.0, 1e-12);
    // Linear phase: the taps are symmetric.
    const auto& taps = converter.taps();
    for (std::size_t i = 0; i < taps.size() / 2; ++i)
        ASSERT_DOUBLE_EQ(taps[i], taps[taps.size() - 1 - i]);
}

INSTANTIATE_TEST_SUITE_P(Rates, DsdFilterDesign, ::testing::ValuesIn(filterCases));

TEST(DsdRatePolicy, RefusesRatesThatDoNotDecimate)
{
    EXPECT_EQ(dsdPcmRate(705600, 1, 1), 0u);  // 705600 / 176400 = 4, not a multiple of 8
    EXPECT_FALSE(DsdConverter(705600, 176400, 2, false).prepared());
    EXPECT_EQ(dsdPcmRate(0, 1, 1), 0u);
    // One byte per second too many: 2822408 / 8 = 352801, which 176400 does not divide.
    EXPECT_EQ(dsdPcmRate(2822408, 1, 1), 0u);
    EXPECT_EQ(dsdPcmRate(3072000, 4, 1), 192000u);
    // For a 48 kHz rate the last argument counts: 192000 / 4 = 48000, whatever the middle one
    // says.
    EXPECT_EQ(dsdPcmRate(3072000, 1, 4), 48000u);
    EXPECT_EQ(dsdPcmRate(3072000, 1, 2), 96000u);
    EXPECT_EQ(dsdRateName(2822400), "DSD64");
    EXPECT_EQ(dsdRateName(5644800), "DSD128");
    EXPECT_EQ(dsdRateName(3072000), "DSD64");
    EXPECT_FALSE(DsdConverter(2822400, 176400, 0, false).prepared());
    EXPECT_FALSE(DsdConverter(2822400, 0, 2, false).prepared());
}

TEST(DsdBessel, MatchesKnownValues)
{
    EXPECT_DOUBLE_EQ(besselI0(0.0), 1.0);
    EXPECT_NEAR(besselI0(1.0), 1.2660658777520082, 1e-15);
    // The ratio tests the relative error. At 40 the function is about 1.5e16, where an absolute
    // tolerance of 1e-14 would be far below the spacing of doubles.
    for (const double x : {0.5, 3.0, 12.26526, 40.0})
        EXPECT_NEAR(besselI0(x) / std::cyl_bessel_i(0.0, x), 1.0, 1e-14) << x;
}

// The fixed seed gives the same bytes on each run, since the standard defines the sequence of
// mt19937.
std::vector<std::uint8_t> randomBytes(std::size_t count, unsigned seed)
{
    std::mt19937 random(seed);
    std::vector<std::uint8_t> bytes(count);
    for (auto& byte : bytes)
        byte = static_cast<std::uint8_t>(random());
    return bytes;
}

// The definition, bit by bit: frame n sums tap i times +1 or -1 for the i-th bit in time from
// byte n x decimation - L / 2, with silence before the stream.
double referenceFrame(const DsdConverter& converter, const std::vector<std::uint8_t>& bytes, std::uint64_t frame,
                      bool lsbFirst)
{
    const auto length = static_cast<std::int64_t>(converter.filterBytes());
    // Signed, because early windows begin before the stream: with 125 filter bytes, frame 0 starts
    // at byte 0 - 62 = -62.
    const std::int64_t first = static_cast<std::int64_t>(frame * converter.decimation()) - length / 2;
    double sum = 0.0;
    for (std::int64_t g = 0; g < length; ++g) {
        const std::int64_t index = first + g;
        const std::uint8_t silence = lsbFirst ? dsdSilenceByteLsbFirst : dsdSilenceByte;
        // at() throws past the last byte, so a frame made before its window was complete cannot
        // pass unnoticed.
        const std::uint8_t byte = index < 0 ? silence : bytes.at(static_cast<std::size_t>(index));
        for (int k = 0; k < 8; ++k) {
            // k runs in order of time: the earliest bit is bit 0 when the low bit comes first,
            // otherwise bit 7.
            const int bit = lsbFirst ? k : 7 - k;
            const double tap = converter.taps()[static_cast<std::size_t>(8 * g + k)];
            sum += (byte >> bit) & 1 ? tap : -tap;
        }
    }
    return sum;
}

struct StreamCase {
    std::uint32_t dsdRate;
    std::uint32_t pcmRate;
};

void PrintTo(const StreamCase& c, std::ostream* out)
{
    *out << c.dsdRate << "->" << c.pcmRate;
}

class DsdStreaming : public ::testing::TestWithParam<StreamCase> {};

// Fed a byte at a time, a frame may only come once its whole window is written; with an odd
// filter length (DSD64 at 88.2 kHz: 125 bytes) a frame made one byte early differs.
TEST_P(DsdStreaming, ByteByByteEqualsTheDefinitionAndOneCall)
{
    const StreamCase c = GetParam();
    // Different seeds for the two channels, so that swapped channels would not match the
    // reference.
    const std::vector<std::uint8_t> left = randomBytes(3000, 1);
    const std::vector<std::uint8_t> right = randomBytes(3000, 2);
    for (const bool lsbFirst : {false, true}) {
        DsdConverter whole(c.dsdRate, c.pcmRate, 2, lsbFirst);
        ASSERT_TRUE(whole.prepared());
        const std::uint8_t* both[] = {left.data(), right.data()};
        std::vector<double> wholeOut;
        const std::uint64_t frames = whole.process(both, left.size(), wholeOut);
        ASSERT_EQ(wholeOut.size(), 2 * frames);

        DsdConverter piecewise(c.dsdRate, c.pcmRate, 2, lsbFirst);
        std::vector<double> pieceOut;
        for (std::size_t i = 0; i < left.size(); ++i) {
            const std::uint8_t* one[] = {left.data() + i, right.data() + i};
            // process() appends, so pieceOut collects the frames of all 3000 calls; many calls
            // complete no frame.
            piecewise.process(one, 1, pieceOut);
        }
        ASSERT_EQ(pieceOut.size(), wholeOut.size());
        // Splitting the input must not change a single result, hence exact equality. The reference
        // below may add in another order and gets a tolerance.
        for (std::size_t i = 0; i < wholeOut.size(); ++i)
            ASSERT_EQ(pieceOut[i], wholeOut[i]) << "sample " << i;
        for (std::uint64_t frame = 0; frame < frames; frame += 7) {
            ASSERT_NEAR(wholeOut[2 * frame], referenceFrame(whole, left, frame, lsbFirst), 1e-12) << frame;
            ASSERT_NEAR(wholeOut[2 * frame + 1], referenceFrame(whole, right, frame, lsbFirst), 1e-12) << frame;
        }
    }
}

// Every frame owed comes out: those of the data, then the flush's, bytes / decimation in all.
TEST_P(DsdStreaming, FlushCompletesTheFrameCount)
{
    const StreamCase c = GetParam();
    const std::vector<std::uint8_t> bytes = randomBytes(5001, 3);
    DsdConverter converter(c.dsdRate, c.pcmRate, 1, true);
    const std::uint8_t* one[] = {bytes.data()};
    std::vector<double> out;
    const std::uint64_t made = converter.process(one, bytes.size(), out);
    const std::uint64_t flushed = converter.flush(bytes.size(), out);
    // 5001 is odd on purpose of the division: at decimation 2 it owes 2500 frames, and the byte
    // left over makes none. A second flush must then find nothing owed.
    EXPECT_EQ(made + flushed, bytes.size() / converter.decimation());
    EXPECT_EQ(out.size(), bytes.size() / converter.decimation());
    EXPECT_EQ(converter.flush(bytes.size(), out), 0u);
}

const StreamCase streamCases[] = {
    {2822400, 176400}, {2822400, 88200}, {5644800, 176400}, {11289600, 176400}, {3072000, 192000},
};

INSTANTIATE_TEST_SUITE_P(Rates, DsdStreaming, ::testing::ValuesIn(streamCases));

TEST(DsdConverter, IdlePatternIsSilence)
{
    const std::vector<std::uint8_t> idle(20000, dsdSilenceByte);
    DsdConverter converter(2822400, 176400, 1, false);
    const std::uint8_t* one[] = {idle.data()};
    std::vector<double> out;
    // 20000 bytes owe 10000 frames, but the last ones wait for bytes after the end and are not
    // made without a flush.
    ASSERT_GT(converter.process(one, idle.size(), out), 9000u);
    for (const double sample : out)
        ASSERT_LT(std::fabs(sample), 1e-4);
}

TEST(DsdConverter, ResetContinuesAtTheByteIndex)
{
    DsdConverter converter(2822400, 88200, 1, false);
    EXPECT_EQ(converter.reset(4000), 1000u);
    // Byte 4001 lies inside frame 1000, which covers bytes 4000 to 4003, so the next whole frame
    // is returned.
    EXPECT_EQ(converter.reset(4001), 1001u);
    EXPECT_EQ(converter.reset(0), 0u);
}

}  // namespace
}  // namespace Corvelane
