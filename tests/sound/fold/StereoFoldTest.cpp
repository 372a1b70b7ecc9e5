/*
 * Pins the channel count at which the engine's format turns into a stereo fold, and the fold
 * itself. From 8192 channels on the format is stereo, buildStereoFold gives one gain per channel
 * and side, and foldToStereo applies them in place.
 */
#include <gtest/gtest.h>

#include <vector>

#include "sound/fold/StereoFold.h"

namespace Corvelane {
namespace {

// The square root of one half, about -3 dB.
constexpr double side = 0.7071067811865476;

// FFmpeg refuses such streams long before the fold would apply, so it is shown on its own.
TEST(StereoFold, EightThousandOneHundredNinetyTwoChannelsFoldToTwo)
{
    constexpr std::uint32_t channels = 8192;
    // The first count that needs folding: 8192 doubles are 65536 bytes a frame, one more than a
    // 16-bit blockAlign can hold.
    ASSERT_TRUE(stereoFoldApplies(channels));
    const AudioFormat format = enginePcmFormat(48000, channels);
    EXPECT_EQ(format.channels, 2);
    EXPECT_EQ(format.blockAlign, 16);
    EXPECT_EQ(format.bytesPerSecond, 16u * 48000);
    EXPECT_EQ(format.bitsPerSample, 64);

    std::vector<double> left;
    std::vector<double> right;
    buildStereoFold(channels, left, right);
    ASSERT_EQ(left.size(), channels);
    ASSERT_EQ(right.size(), channels);
    for (std::uint32_t c = 0; c < channels; ++c) {
        ASSERT_EQ(left[c], c % 2 == 0 ? side : 0.0) << c;
        ASSERT_EQ(right[c], c % 2 == 0 ? 0.0 : side) << c;
    }

    // Three frames; channel c of frame f holds a value that tells both apart.
    constexpr std::uint64_t frames = 3;
    std::vector<double> samples(frames * channels);
    for (std::uint64_t f = 0; f < frames; ++f)
        for (std::uint32_t c = 0; c < channels; ++c)
            samples[f * channels + c] = (c % 2 == 0 ? 1.0 : -0.5) * static_cast<double>(f + 1) * (c % 7 == 0 ? 2.0 : 1.0);
    // Worked out before the fold, which overwrites the samples. Even channels add to slot 2f, odd
    // ones to 2f + 1.
    std::vector<double> expected(2 * frames);
    for (std::uint64_t f = 0; f < frames; ++f)
        for (std::uint32_t c = 0; c < channels; ++c)
            expected[2 * f + c % 2] += samples[f * channels + c] * side;
    foldToStereo(samples.data(), frames, left, right);
    for (std::uint64_t i = 0; i < 2 * frames; ++i)
        EXPECT_DOUBLE_EQ(samples[i], expected[i]) << i;
}

TEST(StereoFold, EightThousandOneHundredNinetyOneChannelsStay)
{
    EXPECT_FALSE(stereoFoldApplies(8191));
    EXPECT_FALSE(stereoFoldApplies(2));
    const AudioFormat format = enginePcmFormat(44100, 8191);
    EXPECT_EQ(format.channels, 8191);
    // 8191 * 8, which still fits 16 bits.
    EXPECT_EQ(format.blockAlign, 65528);
}

}  // namespace
}  // namespace Corvelane
