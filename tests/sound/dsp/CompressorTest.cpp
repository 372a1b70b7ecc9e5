/*
 * Runs known signals through the compressor and reads the applied gain back from the samples,
 * which process overwrites in place. The static tests hold a constant level until the gain
 * settles, then compare it with a curve computed here in decibels. The timing tests step between a
 * quiet and a full-scale level and count the frames until the gain has covered 1 - 1/e of the way.
 * Gain carries over from one process call to the next, so measurements that must not influence
 * each other use separate Compressor objects.
 */
#include "DspSignals.h"

#include "sound/dsp/Compressor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

using namespace Corvelane;
using namespace CorvelaneTest;

namespace {

constexpr double rate = 48000.0;

// The textbook soft-knee curve: no change below the knee, the ratio's slope above it, and a
// quadratic blend across it.
double expectedChangeDb(double level, double threshold, double ratio, double knee)
{
    const double over = level - threshold;
    // Both knee edges are inclusive, so with a knee of 0 one of the two early returns is taken and
    // the division by 2 * knee is not reached.
    if (over <= -knee / 2)
        return 0.0;
    if (over >= knee / 2)
        return over * (1.0 / ratio - 1.0);
    // At the threshold with ratio 3 and knee 6 this gives -2/3 * 3 * 3 / 12 = -0.5 dB, the value
    // the soft-knee test expects.
    return (1.0 / ratio - 1.0) * (over + knee / 2) * (over + knee / 2) / (2 * knee);
}

// The gain in dB the compressor applies to a long constant signal at LEVELDB, once settled.
double settledGainDb(Compressor& compressor, double levelDb, std::uint64_t channels = 1)
{
    const double amplitude = std::pow(10.0, levelDb / 20.0);
    std::vector<double> block(48000 * channels, amplitude);
    for (int i = 0; i < 4; ++i) {
        // The previous pass left its output in the block, so the level is restored first;
        // otherwise the detector would measure an already changed signal.
        std::fill(block.begin(), block.end(), amplitude);
        compressor.process(block.data(), 48000, channels, rate);
    }
    return toDb(block.back() / amplitude);
}

// Setting the values does not switch the stage on, so the flag is set as well.
void enable(Compressor& compressor, const CompressorSettings& settings)
{
    compressor.setSettings(settings);
    compressor.enabled = true;
}

}  // namespace

TEST(Compressor, StaticCurveFromMinusSixtyToZeroDb)
{
    // The values are threshold, ratio, attack, release, knee, make-up and automatic make-up. The
    // knee spans -35 to -25 dB here, and at 0 dB the expected change is 30 * (1/4 - 1) = -22.5 dB.
    CompressorSettings settings{-30.0, 4.0, 1.0, 50.0, 10.0, 0.0, false};
    for (double level = -60.0; level <= 0.0; level += 1.5) {
        SCOPED_TRACE(level);
        Compressor compressor;
    enable(compressor, settings);
        EXPECT_NEAR(settledGainDb(compressor, level), expectedChangeDb(level, -30, 4, 10), 0.01);
    }
}

TEST(Compressor, KneeAtThresholdAndHardKnee)
{
    Compressor soft;
    enable(soft, {-20.0, 3.0, 1.0, 50.0, 6.0, 0.0, false});
    EXPECT_NEAR(settledGainDb(soft, -20.0), -0.5, 0.01);
    Compressor hard;
    enable(hard, {-20.0, 3.0, 1.0, 50.0, 0.0, 0.0, false});
    EXPECT_NEAR(settledGainDb(hard, -20.0), 0.0, 0.01);
    // 9 dB over the threshold at ratio 3 gives 9 * (1/3 - 1) = -6 dB.
    EXPECT_NEAR(settledGainDb(hard, -11.0), -6.0, 0.01);
}

TEST(Compressor, PresetsAutomaticMakeup)
{
    // One value per preset in table order. The loop runs over the preset table, so a new preset
    // needs its value here too.
    const double makeup[7] = {4.5, 6.0, 6.667, 4.0, 5.25, 4.375, 11.25};
    for (std::size_t i = 0; i < compressorPresets.size(); ++i) {
        SCOPED_TRACE(compressorPresets[i].name);
        Compressor compressor;
    enable(compressor, compressorPresetSettings(i));
        // Far below every preset's knee only the make-up gain remains.
        EXPECT_NEAR(settledGainDb(compressor, -70.0), makeup[i], 0.01);
    }
    Compressor manual;
    // With automatic make-up off, the given 2.5 dB is applied as it stands.
    enable(manual, {-18.0, 3.0, 10.0, 120.0, 6.0, 2.5, false});
    EXPECT_NEAR(settledGainDb(manual, -70.0), 2.5, 0.01);
}

TEST(Compressor, StandardOnFullScaleSettlesAtMinusSixDb)
{
    Compressor compressor;
    enable(compressor, compressorPresetSettings(1));
    // Preset 1 carries 6 dB of make-up, so -6 dB at full scale means its curve takes off 12 dB
    // there.
    EXPECT_NEAR(settledGainDb(compressor, 0.0), -6.0, 0.01);
}

struct TimingCase {
    double attackMs;
    double releaseMs;
};

class CompressorTiming : public ::testing::TestWithParam<TimingCase> {};

// 2 %, but never below the one frame that the counting itself can miss.
double allowance(double milliseconds)
{
    // 10 ms is 480 frames, which allows 9.6; 1 ms is 48 frames, where 0.96 is raised to 1.
    return std::max(0.02 * milliseconds * 0.001 * rate, 1.0);
}

// The smoothing is one-pole, so 1 - 1/e of a step is reached after the attack (release) time.
TEST_P(CompressorTiming, AttackAndReleaseTimes)
{
    const TimingCase& c = GetParam();
    Compressor compressor;
    enable(compressor, {-20.0, 4.0, c.attackMs, c.releaseMs, 0.0, 0.0, false});
    // -60 dB lies 40 dB below the threshold, so the gain rests at unity before the step.
    const double quiet = 0.001;
    std::vector<double> block(96000, quiet);
    compressor.process(block.data(), block.size(), 1, rate);
    const double target = -15.0;  // 0 dB is 20 dB above the threshold: 20 * (1/4 - 1)

    // Two seconds are eight time constants of the slowest attack, so the release below starts from
    // practically the full -15 dB.
    std::vector<double> loud(96000, 1.0);
    compressor.process(loud.data(), loud.size(), 1, rate);
    std::size_t attackFrames = 0;
    // The input is 1.0, so each output sample is the gain itself. The loop stops at the first
    // frame at or below -15 * 0.632 = -9.48 dB; adding 1 turns that index into a frame count.
    while (toDb(loud[attackFrames]) > target * (1.0 - std::exp(-1.0)))
        ++attackFrames;
    EXPECT_NEAR(attackFrames + 1, c.attackMs * 0.001 * rate, allowance(c.attackMs));

    std::vector<double> after(192000, quiet);
    compressor.process(after.data(), after.size(), 1, rate);
    std::size_t releaseFrames = 0;
    // After one release time 1/e of the reduction is left, about -5.52 dB. The division by the
    // quiet level turns the output back into a gain.
    while (toDb(after[releaseFrames] / quiet) < target * std::exp(-1.0))
        ++releaseFrames;
    EXPECT_NEAR(releaseFrames + 1, c.releaseMs * 0.001 * rate, allowance(c.releaseMs));
}

INSTANTIATE_TEST_SUITE_P(Presets, CompressorTiming,
                         ::testing::Values(TimingCase{10, 120}, TimingCase{30, 300},
                                           TimingCase{1, 60}, TimingCase{250, 2000}));

TEST(Compressor, LfeOfSixAndEightChannelsIsNotDetected)
{
    for (std::uint64_t channels : {6u, 8u}) {
        SCOPED_TRACE(channels);
        auto settledOn = [&](std::uint64_t loudChannel) {
            Compressor compressor;
    enable(compressor, {-20.0, 4.0, 1.0, 50.0, 0.0, 0.0, false});
            // In two's complement -9 has each bit set except bit 3, so channel 3 is left out of
            // the detection.
            compressor.detectorChannelMask = -9;
            std::vector<double> block(48000 * channels, 0.0);
            for (int i = 0; i < 2; ++i) {
                for (std::size_t f = 0; f < 48000; ++f)
                    block[f * channels + loudChannel] = 0.5;
                compressor.process(block.data(), 48000, channels, rate);
            }
            return toDb(block[47999 * channels + loudChannel] / 0.5);
        };
        EXPECT_NEAR(settledOn(3), 0.0, 1e-9);
        // 0.5 is about 14 dB above the threshold, so the gain settles near 14 * (1/4 - 1) = -10.5
        // dB.
        EXPECT_LT(settledOn(0), -10.0);
    }
}

TEST(Compressor, IdleBlocksStayBitExact)
{
    Compressor never;
    std::vector<double> block = noise(4096, 1.0, 1);
    const std::vector<double> input = block;
    never.process(block.data(), 2048, 2, rate);
    EXPECT_EQ(0, std::memcmp(block.data(), input.data(), block.size() * sizeof(double)));
    EXPECT_FALSE(never.active());

    // Switched off after working, it releases to unity and then goes idle.
    Compressor released;
    enable(released, compressorPresetSettings(1));
    std::vector<double> loud = noise(96000, 1.0, 2);
    released.process(loud.data(), 48000, 2, rate);
    EXPECT_TRUE(released.active());
    released.enabled = false;
    for (int i = 0; i < 10; ++i) {
        std::vector<double> tail = noise(96000, 1.0, 3);
        released.process(tail.data(), 48000, 2, rate);
    }
    EXPECT_FALSE(released.active());
    block = input;
    released.process(block.data(), 2048, 2, rate);
    EXPECT_EQ(0, std::memcmp(block.data(), input.data(), block.size() * sizeof(double)));
}

TEST(Compressor, SettingsAreClampedAsOneSnapshot)
{
    Compressor compressor;
    EXPECT_EQ(compressor.settings().ratio, 3.0);
    // Apart from the make-up switch, each value lies outside its range, so each one must come back
    // as its nearest limit.
    compressor.setSettings({-90.0, 40.0, 0.0, 5000.0, 30.0, 40.0, false});
    const CompressorSettings s = compressor.settings();
    EXPECT_EQ(s.thresholdDb, -60.0);
    EXPECT_EQ(s.ratio, 20.0);
    EXPECT_EQ(s.attackMs, 0.1);
    EXPECT_EQ(s.releaseMs, 2000.0);
    EXPECT_EQ(s.kneeDb, 24.0);
    EXPECT_EQ(s.makeupDb, 24.0);
    EXPECT_FALSE(s.autoMakeup);
    EXPECT_FALSE(compressor.enabled);
}
