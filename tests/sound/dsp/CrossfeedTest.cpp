/*
 * Feeds stereo signals, often with a silent right side, through the crossfeed and measures what
 * reaches each side. Any sound on a right channel that went in silent has crossed over, which
 * makes the effect easy to read. The stage is prepared with a rate and channel count before it
 * processes, and samples are changed in place, so the tests keep a copy of the input where they
 * need to compare. The later tests cover the idle state, the fade when switching off, recovery
 * from NaN and the limits on settings.
 */
#include "DspSignals.h"

#include "sound/dsp/Crossfeed.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

using namespace Corvelane;
using namespace CorvelaneTest;

namespace {

constexpr double rate = 48000.0;

// The generator fills both channels with the same sine, and the right one is then cleared.
std::vector<double> leftOnly(double frequencyHz, std::uint64_t frames)
{
    std::vector<double> out = sine(frequencyHz, rate, frames, 2, 0.5);
    for (std::uint64_t f = 0; f < frames; ++f)
        out[2 * f + 1] = 0.0;
    return out;
}

// The last block is cut to the frames that remain, so lengths that are not a multiple of the block
// size work too.
void runInBlocks(Crossfeed& crossfeed, std::vector<double>& samples, std::int32_t block = 1024)
{
    const std::int32_t frames = static_cast<std::int32_t>(samples.size() / 2);
    for (std::int32_t at = 0; at < frames; at += block)
        crossfeed.process(samples.data() + 2 * at, std::min(block, frames - at));
}

}  // namespace

TEST(Crossfeed, DelayLineShapeByRate)
{
    Crossfeed crossfeed;
    // Both rates give the same delay time: 2.205 frames at 44100 Hz and 0.4 frames at 8000 Hz are
    // each 50 microseconds. The second prepare on the same object must replace the first shape.
    crossfeed.prepare(44100, 2);
    EXPECT_EQ(crossfeed.wholeDelay(), 2);
    EXPECT_NEAR(crossfeed.fractionalDelay(), 0.205, 1e-12);
    EXPECT_EQ(crossfeed.delayLineLength(), 8u);
    crossfeed.prepare(8000, 2);
    EXPECT_EQ(crossfeed.wholeDelay(), 0);
    EXPECT_NEAR(crossfeed.fractionalDelay(), 0.4, 1e-12);
    EXPECT_EQ(crossfeed.delayLineLength(), 4u);
}

TEST(Crossfeed, LowFrequenciesCrossAtThePresetGain)
{
    Crossfeed crossfeed;
    crossfeed.prepare(rate, 2);
    crossfeed.enabled = true;
    crossfeed.preset = 1;
    crossfeed.setAmount(1.0);
    // 20 Hz: 0.5 s holds ten whole periods.
    std::vector<double> samples = leftOnly(20, 96000);
    const std::vector<double> input = samples;
    runInBlocks(crossfeed, samples);
    // The first second is left out so that the filters and the fade-in have settled.
    const double left = rms(samples, 2, 0, 48000, 96000);
    const double right = rms(samples, 2, 1, 48000, 96000);
    EXPECT_NEAR(toDb(right / left), -6.0, 0.1);
    // A crossing gain of -6 dB is a factor of 0.501. The sum is scaled by 1 / (1 + 0.501), so the
    // left side keeps 1 / 1.501 of its level and the right side gets 0.501 / 1.501.
    EXPECT_NEAR(left / rms(input, 2, 0, 48000, 96000), 1.0 / 1.501, 0.005);
}

TEST(Crossfeed, HighFrequenciesKeepTheirOwnLevel)
{
    Crossfeed crossfeed;
    crossfeed.prepare(rate, 2);
    crossfeed.enabled = true;
    std::vector<double> samples = leftOnly(10000, 48000);
    const std::vector<double> input = samples;
    runInBlocks(crossfeed, samples);
    EXPECT_NEAR(toDb(rms(samples, 2, 0, 24000, 48000) / rms(input, 2, 0, 24000, 48000)), 0.0, 0.3);
}

TEST(Crossfeed, MonoInGivesEqualSidesAtNearlyItsLevel)
{
    Crossfeed crossfeed;
    crossfeed.prepare(rate, 2);
    crossfeed.enabled = true;
    crossfeed.preset = 3;
    std::vector<double> samples = sine(100, rate, 48000, 2, 0.5);
    runInBlocks(crossfeed, samples);
    // Equality is exact here: with identical inputs, both sides must go through the same
    // arithmetic in the same order.
    for (std::size_t f = 0; f < 48000; ++f)
        ASSERT_EQ(samples[2 * f], samples[2 * f + 1]) << f;
    // The RMS of a sine is its amplitude divided by the square root of 2.
    EXPECT_NEAR(toDb(rms(samples, 2, 0, 24000, 48000) / (0.5 / std::sqrt(2.0))), 0.0, 0.1);
}

TEST(Crossfeed, OtherChannelCountsAndTheIdleStageAreUntouched)
{
    Crossfeed six;
    six.prepare(rate, 6);
    // Enabled on purpose, so that it is the channel count alone that keeps the stage idle.
    six.enabled = true;
    std::vector<double> block = noise(6 * 1000, 0.5, 1);
    const std::vector<double> input = block;
    six.process(block.data(), 1000);
    EXPECT_FALSE(six.isActive());
    EXPECT_EQ(0, std::memcmp(block.data(), input.data(), block.size() * sizeof(double)));

    Crossfeed stereo;
    stereo.prepare(rate, 2);
    std::vector<double> off = noise(2 * 1000, 0.5, 2);
    const std::vector<double> offInput = off;
    stereo.process(off.data(), 1000);
    EXPECT_EQ(0, std::memcmp(off.data(), offInput.data(), off.size() * sizeof(double)));
    EXPECT_FALSE(stereo.isActive());
}

TEST(Crossfeed, SwitchingOffGlidesThenGoesIdle)
{
    Crossfeed crossfeed;
    crossfeed.prepare(rate, 2);
    crossfeed.enabled = true;
    std::vector<double> warm = leftOnly(300, 4800);
    runInBlocks(crossfeed, warm);
    EXPECT_TRUE(crossfeed.isActive());

    crossfeed.enabled = false;
    std::vector<double> glide = leftOnly(300, 480);
    crossfeed.process(glide.data(), 480);  // exactly the 10 ms ramp
    // The right input is silent, so a nonzero sample at frame 100 shows that the crossed sound is
    // still fading rather than cut at once.
    EXPECT_NE(glide[2 * 100 + 1], 0.0);
    // The stage must be idle as soon as the last ramp frame is done, without needing another call.
    EXPECT_FALSE(crossfeed.isActive());
    std::vector<double> after = leftOnly(300, 1000);
    const std::vector<double> afterInput = after;
    crossfeed.process(after.data(), 1000);
    EXPECT_EQ(0, std::memcmp(after.data(), afterInput.data(), after.size() * sizeof(double)));
}

TEST(Crossfeed, NanInTheStatesClearsTheStage)
{
    Crossfeed crossfeed;
    crossfeed.prepare(rate, 2);
    crossfeed.enabled = true;
    std::vector<double> block = leftOnly(300, 1000);
    // The NaN goes into the left channel halfway through the block. Held in a filter or delay
    // state it would spread to later output, so the next block, fed with clean input, has to be
    // finite throughout.
    block[2 * 500] = std::numeric_limits<double>::quiet_NaN();
    crossfeed.process(block.data(), 1000);
    std::vector<double> next = leftOnly(300, 1000);
    crossfeed.process(next.data(), 1000);
    for (double value : next)
        ASSERT_TRUE(std::isfinite(value));
}

TEST(Crossfeed, SettingsAreLimited)
{
    Crossfeed crossfeed;
    crossfeed.setAmount(-1.0);
    EXPECT_EQ(crossfeed.amount(), 0.0);
    crossfeed.setAmount(3.0);
    EXPECT_EQ(crossfeed.amount(), 1.0);
    // A preset outside the table is read as its nearest row, never past the table.
    crossfeed.prepare(rate, 2);
    crossfeed.enabled = true;
    // Preset 7 has to give exactly the samples of preset 3, the last row.
    crossfeed.preset = 7;
    std::vector<double> a = leftOnly(20, 48000);
    runInBlocks(crossfeed, a);
    Crossfeed three;
    three.prepare(rate, 2);
    three.enabled = true;
    three.preset = 3;
    std::vector<double> b = leftOnly(20, 48000);
    runInBlocks(three, b);
    EXPECT_EQ(a, b);
}
