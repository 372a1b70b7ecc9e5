/*
 * Pins the dither's random numbers and the quantizer that turns doubles into integer codes. The
 * caller owns the generator state, which moves on only when a buffer is dithered, so a fixed
 * starting state makes each run repeatable. The quantizer reports through a flag whether it
 * dithered, and returns false for widths it does not take.
 */
#include "sound/output/Dither.h"
#include "sound/output/OutputConverter.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <vector>

using namespace Corvelane;

// A change to the generator or its starting state shows up here first. The state is compared as
// well as the numbers, since it carries the sequence to the next buffer.
TEST(Dither, XorshiftStarGoldenValues)
{
    std::uint64_t state = OutputConverter::initialDitherState;
    EXPECT_DOUBLE_EQ(nextDitherNumber(state), 0.052790873358508184);
    EXPECT_EQ(state, 0x03f721dffe39b342ULL);
    EXPECT_DOUBLE_EQ(nextDitherNumber(state), 0.33112028100185353);
    EXPECT_DOUBLE_EQ(nextDitherNumber(state), 0.6573173557412489);
    EXPECT_DOUBLE_EQ(nextDitherNumber(state), 0.48996040400604546);
    EXPECT_EQ(state, 0xb334115d4185b10dULL);
}

TEST(Dither, TriangularNoiseHistogram)
{
    // A quarter of a code above 100: triangular noise of +-1 code spreads it over 99, 100 and
    // 101 with the weights of the triangle's areas (1/32, 22/32, 9/32).
    const int count = 200000;
    std::vector<double> samples(count, 100.25 / 32768.0);
    std::vector<std::int16_t> out(count);
    std::uint64_t state = OutputConverter::initialDitherState;
    bool dithered = false;
    ASSERT_TRUE(quantizeWithTpdf(samples.data(), count, out.data(), 16, 16, &state, &dithered));
    EXPECT_TRUE(dithered);
    std::array<int, 3> histogram{};
    for (std::int16_t code : out) {
        // Also guards the index below, which is the code's distance from 99.
        ASSERT_GE(code, 99);
        ASSERT_LE(code, 101);
        ++histogram[static_cast<std::size_t>(code - 99)];
    }
    // Code 99 needs noise below -0.75, an area of 0.25 * 0.25 / 2 = 1/32; code 101 needs at least
    // 0.25, an area of 0.75 * 0.75 / 2 = 9/32.
    const double weights[3] = {0.03125, 0.6875, 0.28125};
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(histogram[static_cast<std::size_t>(i)] / double(count), weights[i], 0.005) << i;
}

TEST(Dither, ExactValuesStayExactAndOneOddValueDithersTheBuffer)
{
    std::vector<double> exact = {0.0, 0.5, -1.0, 12345 / 32768.0, -32767 / 32768.0};
    std::vector<std::int16_t> out(exact.size());
    std::uint64_t state = OutputConverter::initialDitherState;
    // Starts as true to show that the call clears it.
    bool dithered = true;
    ASSERT_TRUE(quantizeWithTpdf(exact.data(), exact.size(), out.data(), 16, 16, &state, &dithered));
    EXPECT_FALSE(dithered);
    EXPECT_EQ(out, (std::vector<std::int16_t>{0, 16384, -32768, 12345, -32767}));
    EXPECT_EQ(state, OutputConverter::initialDitherState);

    // 0.3 * 32768 is 9830.4, not a whole code.
    exact.push_back(0.3);
    out.resize(exact.size());
    ASSERT_TRUE(quantizeWithTpdf(exact.data(), exact.size(), out.data(), 16, 16, &state, &dithered));
    EXPECT_TRUE(dithered);
    EXPECT_NE(state, OutputConverter::initialDitherState);
}

TEST(Dither, WidthsAndContainers)
{
    // The last value lies above full scale and must clamp to the highest code instead of wrapping.
    const double samples[3] = {0.3, -0.75, 1.5};
    std::uint64_t state = 1;
    bool dithered = true;
    std::int32_t wide[3];
    ASSERT_TRUE(quantizeWithTpdf(samples, 3, wide, 32, 32, &state, &dithered));
    EXPECT_FALSE(dithered);  // never above 24 valid bits
    EXPECT_EQ(wide[1], -1610612736);
    EXPECT_EQ(wide[2], 2147483647);

    const double exact24[2] = {1234567 / 8388608.0, -1.0};
    ASSERT_TRUE(quantizeWithTpdf(exact24, 2, wide, 32, 24, &state, &dithered));
    // 24 valid bits sit at the top of the 32-bit container, so the code is shifted up by 8 bits.
    EXPECT_EQ(wide[0], 1234567 * 256);
    EXPECT_EQ(wide[1], -8388608 * 256);

    std::uint8_t packed[6];
    ASSERT_TRUE(quantizeWithTpdf(exact24, 2, packed, 24, 24, &state, &dithered));
    // Packed samples take three bytes each, lowest byte first; -1.0 is 0x800000 in 24-bit two's
    // complement.
    EXPECT_EQ(packed[0] | packed[1] << 8 | packed[2] << 16, 1234567);
    EXPECT_EQ(packed[3] | packed[4] << 8 | packed[5] << 16, 0x800000);

    // Refused in turn: a 20-bit container, more valid bits than the container holds, and only 7
    // valid bits.
    EXPECT_FALSE(quantizeWithTpdf(samples, 1, wide, 20, 16, &state, &dithered));
    EXPECT_FALSE(quantizeWithTpdf(samples, 1, wide, 16, 24, &state, &dithered));
    EXPECT_FALSE(quantizeWithTpdf(samples, 1, wide, 32, 7, &state, &dithered));
}
