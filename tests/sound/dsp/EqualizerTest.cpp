/*
 * Checks the equalizer by what it does to sines and noise: steady-state gain per band type,
 * agreement with the response formula and with ffmpeg's filter chain, and the handling of odd
 * input and state changes. The gain tests go through measuredGainDb, which runs a new Equalizer
 * over a sine and compares output and input level. Tests of exact behaviour keep a copy of the
 * input, since process works in place, and compare the two without tolerance. Where two settings
 * or inputs are compared, each gets its own Equalizer, as filter memory carries over from call to
 * call.
 */
#include "DspSignals.h"

#include "sound/dsp/Equalizer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

using namespace Corvelane;
using namespace CorvelaneTest;

namespace {

// The grid statement below depends on this rate: 24000 frames are half a second at 48000 Hz, so a
// 62 Hz sine fits exactly 31 times.
constexpr double rate = 48000.0;
// Half a second holds a whole number of periods of every frequency on a 2 Hz grid.
constexpr std::uint64_t settleFrames = 24000;
// Over whole periods the RMS does not depend on phase, so the filter's phase shift leaves the
// measured gain alone.
constexpr std::uint64_t measureFrames = 24000;

// Puts the band in slot 0 and leaves the other slots and the pre-gain at their defaults.
EqState oneBand(std::int32_t type, double frequencyHz, double gainDb, double q)
{
    EqState state;
    state.enabled = true;
    state.bands[0] = {true, type, frequencyHz, gainDb, q};
    return state;
}

// The steady-state gain in dB of EQ for a sine at FREQUENCYHZ.
double measuredGainDb(const EqState& state, double frequencyHz)
{
    // A new instance per measurement keeps the tail of one frequency out of the next.
    Equalizer eq;
    eq.setState(state);
    std::vector<double> signal = sine(frequencyHz, rate, settleFrames + measureFrames, 1, 0.5);
    const std::vector<double> input = signal;
    eq.process(signal.data(), settleFrames + measureFrames, 1, rate);
    const std::uint64_t end = settleFrames + measureFrames;
    // The first 24000 frames are left out on both sides so that the filter's onset has died away
    // before the level is taken.
    return toDb(rms(signal, 1, 0, settleFrames, end) / rms(input, 1, 0, settleFrames, end));
}

// The name becomes part of the test's name, so it must be unique and made of characters that
// googletest accepts there.
struct BandCase {
    const char* name;
    std::int32_t type;
    double frequencyHz;
    double gainDb;
    double q;
    double expectedDb;  // at the band's own frequency
};

class EqualizerBand : public ::testing::TestWithParam<BandCase> {};

}  // namespace

TEST_P(EqualizerBand, SineAtBandFrequencyGetsItsGain)
{
    const BandCase& c = GetParam();
    const double measured = measuredGainDb(oneBand(c.type, c.frequencyHz, c.gainDb, c.q),
                                           c.frequencyHz);
    // A notch has no finite figure to compare with, and rounding leaves a small residue in the
    // output, so a bound of -80 dB stands in for minus infinity.
    if (std::isinf(c.expectedDb)) {
        EXPECT_LT(measured, -80.0);
    } else {
        EXPECT_NEAR(measured, c.expectedDb, 0.02);
    }
}

// Shelves reach half their gain in dB at their own frequency, so 10 dB is expected as 5 and -8 dB
// as -4. Type 9 matches no known band type and must leave the level alone in spite of its 12 dB.
INSTANTIATE_TEST_SUITE_P(
    Types, EqualizerBand,
    ::testing::Values(
        BandCase{"PeakingBoost", EqBand::Peaking, 1000, 9.0, 1.4, 9.0},
        BandCase{"PeakingCut", EqBand::Peaking, 62, -12.0, 0.7, -12.0},
        BandCase{"PeakingHigh", EqBand::Peaking, 16000, 6.0, 2.0, 6.0},
        BandCase{"LowShelfHalfGain", EqBand::LowShelf, 200, 10.0, 0.707, 5.0},
        BandCase{"HighShelfHalfGain", EqBand::HighShelf, 6000, -8.0, 0.707, -4.0},
        // Pass types reach 20 log10(Q) at their corner and ignore the gain.
        BandCase{"LowPassCorner", EqBand::LowPass, 2000, 12.0, 0.70710678118654752, -3.0103},
        BandCase{"HighPassCorner", EqBand::HighPass, 500, -5.0, 2.0, 6.0206},
        BandCase{"BandPassCentre", EqBand::BandPass, 3000, 0.0, 1.0, 0.0},
        BandCase{"NotchCentre", EqBand::Notch, 1000, 0.0, 1.0,
                 -std::numeric_limits<double>::infinity()},
        BandCase{"UnknownTypePasses", 9, 1000, 12.0, 1.0, 0.0}),
    [](const ::testing::TestParamInfo<BandCase>& info) { return std::string(info.param.name); });

TEST(Equalizer, ResponseFormulaMatchesMeasurementAtTwentyFrequencies)
{
    const EqState states[] = {oneBand(EqBand::Peaking, 800, 7.5, 0.9),
                              oneBand(EqBand::HighShelf, 3000, -6.0, 0.8),
                              oneBand(EqBand::LowPass, 5000, 0.0, 1.2)};
    for (const EqState& state : states) {
        const BiquadCoefficients k = designBiquad(state.bands[0], rate);
        for (int i = 0; i < 20; ++i) {
            // Spaces 20 frequencies evenly on a log scale from 20 to 20000 Hz and rounds them to
            // even numbers, which measuredGainDb needs for whole periods. For i = 1 the raw value
            // is about 28.8 and the result 28.
            const double f = 2.0 * std::round(20.0 * std::pow(1000.0, i / 19.0) / 2.0);
            SCOPED_TRACE(f);
            EXPECT_NEAR(measuredGainDb(state, f), biquadResponseDb(k, f, rate), 0.02);
        }
    }
}

TEST(Equalizer, MatchesFfmpegEqualizerChain)
{
    const double gains[10] = {4, -3, 6, -8, 2.5, 0.5, -1, 7, -12, 3};
    const double qs[10] = {0.7, 1.0, 1.4, 2.0, 0.5, 3.0, 1.1, 0.9, 4.0, 1.0};
    EqState state;
    state.enabled = true;
    std::string chain;
    for (int b = 0; b < 10; ++b) {
        // Octave steps from 31.25 Hz to 16000 Hz. The six decimals of std::to_string hold these
        // frequencies, gains and Q values without loss, so both sides design from equal numbers.
        const double f = 31.25 * std::pow(2.0, b);
        state.bands[b] = {true, EqBand::Peaking, f, gains[b], qs[b]};
        // The options ask ffmpeg for 64-bit processing and the transposed direct form II; other
        // choices could round differently and use up the tolerance below.
        chain += (b ? "," : "") + std::string("equalizer=f=") + std::to_string(f) +
                 ":t=q:w=" + std::to_string(qs[b]) + ":g=" + std::to_string(gains[b]) +
                 ":r=f64:a=tdii";
    }
    const std::uint64_t frames = 48000;
    const std::vector<double> input = noise(frames * 2, 0.25, 7);
    const std::vector<double> reference = ffmpegFilter(input, rate, 2, chain);
    // Must stop the test here: a failed ffmpeg run gives an empty vector, and the comparison loop
    // would read past its end.
    ASSERT_EQ(reference.size(), input.size());

    Equalizer eq;
    eq.setState(state);
    std::vector<double> ours = input;
    // Feeding 48 blocks of 1000 frames also checks that the filter memory survives block borders,
    // as ffmpeg's output knows nothing of them.
    for (std::uint64_t at = 0; at < frames; at += 1000)
        eq.process(ours.data() + at * 2, 1000, 2, rate);
    double largest = 0.0;
    for (std::size_t i = 0; i < ours.size(); ++i)
        largest = std::max(largest, std::fabs(ours[i] - reference[i]));
    EXPECT_LT(largest, 1e-9);
}

TEST(Equalizer, PreGainAloneScalesEverySample)
{
    EqState state;
    state.enabled = true;
    state.preGainDb = -6.0;
    Equalizer eq;
    eq.setState(state);
    std::vector<double> signal = noise(4000, 0.9, 3);
    const std::vector<double> input = signal;
    eq.process(signal.data(), 2000, 2, rate);
    // A pre-gain of -6 dB is a factor of about 0.501. The check starts at sample 0, so a new
    // equalizer must apply it at once, without a glide.
    for (std::size_t i = 0; i < signal.size(); ++i)
        ASSERT_NEAR(signal[i], input[i] * std::pow(10.0, -6.0 / 20.0), 1e-15);
}

TEST(Equalizer, LowPassIgnoresGain)
{
    std::vector<double> a = noise(4800, 0.5, 11);
    std::vector<double> b = a;
    Equalizer first, second;
    first.setState(oneBand(EqBand::LowPass, 3000, 0.0, 0.8));
    second.setState(oneBand(EqBand::LowPass, 3000, 15.0, 0.8));
    first.process(a.data(), 4800, 1, rate);
    second.process(b.data(), 4800, 1, rate);
    // Exact equality: the gain must not enter the low-pass design at all, not even as a rounding
    // difference.
    EXPECT_EQ(a, b);
}

TEST(Equalizer, ChannelsFromTheNinthOnPassUntouched)
{
    Equalizer eq;
    eq.setState(oneBand(EqBand::Peaking, 1000, 12.0, 1.0));
    std::vector<double> signal = noise(10 * 2000, 0.5, 5);
    const std::vector<double> input = signal;
    eq.process(signal.data(), 2000, 10, rate);
    for (std::size_t f = 0; f < 2000; ++f) {
        for (std::size_t c = 8; c < 10; ++c)
            ASSERT_EQ(signal[f * 10 + c], input[f * 10 + c]);
    }
    // Channels 0 and 7 at frame 500 must differ from the input; without this an equalizer that did
    // nothing would pass.
    EXPECT_NE(signal[500 * 10], input[500 * 10]);
    EXPECT_NE(signal[500 * 10 + 7], input[500 * 10 + 7]);
}

TEST(Equalizer, NanBecomesZeroAndTheChannelGoesOnAsIfItWereAbsent)
{
    const EqState state = oneBand(EqBand::Peaking, 700, 9.0, 1.0);
    std::vector<double> withNan = noise(3001, 0.5, 9);
    std::vector<double> without(withNan.begin(), withNan.begin() + 1000);
    // The second signal is the first with sample 1000 cut out, so from there on withNan[i] pairs
    // with without[i - 1]. Equality shows that the NaN neither entered nor advanced the filter
    // memory.
    without.insert(without.end(), withNan.begin() + 1001, withNan.end());
    withNan[1000] = std::numeric_limits<double>::quiet_NaN();
    Equalizer a, b;
    a.setState(state);
    b.setState(state);
    a.process(withNan.data(), 3001, 1, rate);
    b.process(without.data(), 3000, 1, rate);
    EXPECT_EQ(withNan[1000], 0.0);
    for (std::size_t i = 1001; i < 3001; ++i)
        ASSERT_EQ(withNan[i], without[i - 1]);
}

TEST(Equalizer, SwitchingOffGlidesToTheDrySignalThenLeavesBlocksUntouched)
{
    EqState state = oneBand(EqBand::Peaking, 1000, 12.0, 1.0);
    Equalizer eq;
    eq.setState(state);
    std::vector<double> warm = noise(4800, 0.5, 1);
    // Lets the filter run at full effect first, so that switching off has something to glide away
    // from.
    eq.process(warm.data(), 4800, 1, rate);
    state.enabled = false;
    eq.setState(state);

    // 15 ms at 48000 Hz are 720 frames. Frame 360 is still a blend of filtered and dry sound,
    // while frames 720 to 999 must equal the input exactly.
    const std::uint64_t glide = static_cast<std::uint64_t>(0.015 * rate);
    std::vector<double> block = noise(1000, 0.5, 2);
    const std::vector<double> input = block;
    eq.process(block.data(), 1000, 1, rate);
    EXPECT_NE(block[glide / 2], input[glide / 2]);
    for (std::uint64_t i = glide; i < 1000; ++i)
        ASSERT_EQ(block[i], input[i]) << i;

    std::vector<double> next = noise(1000, 0.5, 3);
    next[10] = std::numeric_limits<double>::infinity();
    const std::vector<double> nextInput = next;
    eq.process(next.data(), 1000, 1, rate);
    // Compares bytes, so the infinity at index 10 must survive too: once the glide is over, a
    // switched-off equalizer does not even clear non-finite samples.
    EXPECT_EQ(0, std::memcmp(next.data(), nextInput.data(), next.size() * sizeof(double)));
}

TEST(Equalizer, FlatStateOnlyClearsNonFiniteSamples)
{
    EqState state;
    state.enabled = true;
    // An enabled band of 0 dB still counts as flat.
    state.bands[3] = {true, EqBand::LowShelf, 100, 0.0, 1.0};
    Equalizer eq;
    eq.setState(state);
    std::vector<double> block = noise(512, 0.5, 4);
    block[7] = std::numeric_limits<double>::quiet_NaN();
    std::vector<double> expected = block;
    expected[7] = 0.0;
    eq.process(block.data(), 256, 2, rate);
    // A NaN left in the block would fail here, since NaN is unequal to everything.
    EXPECT_EQ(block, expected);
}

TEST(Equalizer, SetStateClampsAndDesignStopsBelowNyquist)
{
    EqState state = oneBand(EqBand::Peaking, 50000, 40.0, 50.0);
    state.preGainDb = -30.0;
    Equalizer eq;
    eq.setState(state);
    const EqState published = eq.state();
    EXPECT_EQ(published.bands[0].frequencyHz, 40000.0);
    EXPECT_EQ(published.bands[0].gainDb, 24.0);
    EXPECT_EQ(published.bands[0].q, 20.0);
    EXPECT_EQ(published.preGainDb, -24.0);
    EXPECT_TRUE(eq.enabled());

    EqBand atLimit = published.bands[0];
    // The band is stored at 40000 Hz, above the Nyquist frequency of 24000 Hz. Its design must
    // equal that for 0.49 * 48000 = 23520 Hz.
    atLimit.frequencyHz = 0.49 * rate;
    const BiquadCoefficients a = designBiquad(published.bands[0], rate);
    const BiquadCoefficients b = designBiquad(atLimit, rate);
    EXPECT_EQ(a.b0, b.b0);
    EXPECT_EQ(a.a1, b.a1);
    EXPECT_EQ(a.a2, b.a2);
}

TEST(Equalizer, PeakGainOfTheEnabledBands)
{
    EXPECT_NEAR(eqPeakGainDb(oneBand(EqBand::Peaking, 1000, 6.0, 1.0), 48000), 6.0, 0.01);
    // A cut gives exactly 0, the level far from the band, not a negative peak.
    EXPECT_EQ(eqPeakGainDb(oneBand(EqBand::Peaking, 1000, -6.0, 1.0), 48000), 0.0);
    EXPECT_EQ(eqPeakGainDb(EqState{}, 48000), 0.0);
    // A rate of 0 is treated as 48000 Hz.
    EXPECT_EQ(eqPeakGainDb(oneBand(EqBand::Peaking, 1000, 6.0, 1.0), 0.0),
              eqPeakGainDb(oneBand(EqBand::Peaking, 1000, 6.0, 1.0), 48000.0));
    EqState two = oneBand(EqBand::Peaking, 1000, 6.0, 1.0);
    two.bands[1] = {true, EqBand::Peaking, 1000, 4.0, 1.0};
    // The overall switch is off, yet the two bands at the same frequency still add up to 6 + 4 =
    // 10 dB.
    two.enabled = false;
    EXPECT_NEAR(eqPeakGainDb(two, 44100), 10.0, 0.01);
}
