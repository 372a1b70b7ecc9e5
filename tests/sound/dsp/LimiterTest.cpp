/*
 * Checks the limiter's delay, its exact pass-through when off, its ceiling for sample and true
 * peaks, and the detector it measures with. Most signals go through limitWhole, which feeds
 * blocks, flushes the held frames and returns output that lines up with the input index by index.
 * The peak tests combine five kinds of signal with three boosts and judge the result by the
 * limiter's own detector and by ffmpeg's meter. A Limiter must be prepared before its latency is
 * read or sound is processed.
 */
#include "DspSignals.h"

#include "sound/dsp/Limiter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <numbers>

using namespace Corvelane;
using namespace CorvelaneTest;

namespace {

constexpr double rate = 48000.0;
// Longer than the latency of 256 frames at 48000 Hz, so even the first block releases some sound.
constexpr std::uint64_t blockFrames = 1024;

// Runs SIGNAL through LIMITER in blocks, then the silence that lets its held frames out; the
// result has the input's length.
std::vector<double> limitWhole(Limiter& limiter, std::vector<double> signal,
                               std::uint64_t channels)
{
    const std::uint64_t frames = signal.size() / channels;
    // Appends as many silent frames as the limiter holds back. With 20000 frames and a latency of
    // 256, 20256 go in: the first block releases 768 frames, the next 18 release 1024 and the last
    // 800, which makes 20000 again.
    signal.resize((frames + limiter.latencyFrames()) * channels, 0.0);
    std::vector<double> out;
    const std::uint64_t total = signal.size() / channels;
    for (std::uint64_t at = 0; at < total; at += blockFrames) {
        const std::uint64_t n = std::min(blockFrames, total - at);
        std::vector<double> block(signal.begin() + static_cast<std::ptrdiff_t>(at * channels),
                                  signal.begin() + static_cast<std::ptrdiff_t>((at + n) * channels));
        // process writes the released frames to the start of the block and returns their number;
        // what lies behind them is not output and must not be copied.
        const std::uint64_t released = limiter.process(block.data(), n, channels);
        out.insert(out.end(), block.begin(),
                   block.begin() + static_cast<std::ptrdiff_t>(released * channels));
    }
    return out;
}

// RIGHT must be at least as long as LEFT, whose length sets the number of frames.
std::vector<double> stereo(const std::vector<double>& left, const std::vector<double>& right)
{
    std::vector<double> out(left.size() * 2);
    for (std::size_t f = 0; f < left.size(); ++f) {
        out[2 * f] = left[f];
        out[2 * f + 1] = right[f];
    }
    return out;
}

// Takes the samples to be at the 48000 Hz of this file, as the detector is prepared for that rate.
double ownTruePeak(const std::vector<double>& samples, std::uint64_t channels)
{
    TruePeakDetector detector;
    detector.prepare(rate, channels);
    double peak = 0.0;
    const std::uint64_t frames = samples.size() / channels;
    const std::vector<double> silence(channels, 0.0);
    // The silent frames at the end push the last samples through the whole interpolation filter: a
    // delay of 16 frames gives 32 more, enough for its 33 taps.
    for (std::uint64_t f = 0; f < frames + detector.delayFrames() * 2; ++f) {
        const double* frame = f < frames ? samples.data() + f * channels : silence.data();
        peak = std::max(peak, detector.process(frame, true));
    }
    return peak;
}

// Raised-cosine edges of EDGE frames at both ends of [FROM, TO): real programme material is
// band-limited, and the ringing of a hard digital onset reads differently under every
// interpolator (ffmpeg's meter resamples with a much longer filter than the limiter's detector).
void shapeEdges(std::vector<double>& samples, std::uint64_t channels, std::uint64_t from,
                std::uint64_t to, std::uint64_t edge)
{
    for (std::uint64_t f = from; f < to; ++f) {
        const std::uint64_t distance = std::min(f - from, to - 1 - f);
        if (distance >= edge)
            continue;
        // The weight is 0 at the outermost frame, 0.5 halfway into the edge and close to 1 at its
        // end. The product with pi comes first, so the division is not an integer one.
        const double w = 0.5 - 0.5 * std::cos(std::numbers::pi * distance / edge);
        for (std::uint64_t c = 0; c < channels; ++c)
            samples[f * channels + c] *= w;
    }
}

// Two seconds of stereo, at full scale before the boost.
std::vector<double> testSignal(const std::string& kind)
{
    const std::uint64_t frames = 96000;
    std::vector<double> out;
    if (kind == "sine997" || kind == "quarterRate45") {
        // At a quarter of the rate with a phase of 45 degrees, the samples stay at about 0.707
        // while the wave between them reaches 1.0. A limiter that looked at samples alone would
        // miss those 3 dB.
        out = kind == "sine997" ? sine(997, rate, frames, 2, 1.0)
                                : sine(rate / 4, rate, frames, 2, 1.0, std::numbers::pi / 4);
        shapeEdges(out, 2, 0, frames, 480);
    } else if (kind == "bursts11k") {
        out = sine(11000, rate, frames, 2, 1.0, 0.3);
        for (std::uint64_t f = 0; f < frames; ++f) {
            // Sounds 2400 frames, or 50 ms, and mutes the next 2400. The loop below then rounds
            // off both ends of the bursts over 96 frames.
            if ((f / 2400) % 2 == 1)
                out[2 * f] = out[2 * f + 1] = 0.0;
        }
        for (std::uint64_t at = 0; at < frames; at += 4800)
            shapeEdges(out, 2, at, at + 2400, 96);
    } else if (kind == "noise") {
        out = stereo(noise(frames, 1.0, 21), noise(frames, 1.0, 22));
    } else {
        // Pairs of opposite full-scale impulses, the worst case for inter-sample overshoot.
        out.assign(frames * 2, 0.0);
        // Steps of 4801 frames are no multiple of the 1024-frame block, so the pairs land at
        // different places within blocks. The left channel gets +1 then -1, the right channel +1
        // twice.
        for (std::uint64_t f = 1000; f + 1 < frames; f += 4801) {
            out[2 * f] = 1.0;
            out[2 * (f + 1)] = -1.0;
            out[2 * f + 1] = 1.0;
            out[2 * (f + 1) + 1] = 1.0;
        }
    }
    return out;
}

struct PeakCase {
    std::string kind;
    double boostDb;
};

class LimiterPeaks : public ::testing::TestWithParam<PeakCase> {};

}  // namespace

TEST(Limiter, LatencyByRate)
{
    // The figures equal 5 ms plus the detector's delay: 240 + 16 at 48000 Hz, 480 + 16 at 96000 Hz
    // and 960 + 0 at 192000 Hz.
    const std::pair<double, std::uint64_t> cases[] = {
        {44100, 237}, {48000, 256}, {96000, 496}, {192000, 960}};
    for (const auto& [sampleRate, latency] : cases) {
        Limiter limiter;
        limiter.prepare(sampleRate, 2);
        EXPECT_TRUE(limiter.prepared());
        EXPECT_EQ(limiter.latencyFrames(), latency) << sampleRate;
    }
    Limiter limiter;
    limiter.prepare(rate, 2);
    std::vector<double> block(blockFrames * 2, 0.25);
    // The first block comes out short by the latency, 1024 - 256 = 768, while the frame counter
    // counts what went in.
    EXPECT_EQ(limiter.process(block.data(), blockFrames, 2), 768u);
    EXPECT_EQ(limiter.frameCounter(), blockFrames);
}

TEST(Limiter, OffIsAnExactDelay)
{
    Limiter limiter;
    limiter.prepare(rate, 2);
    limiter.boostDb = 12.0;  // stored, yet not applied while off
    // Noise up to full scale would show limiting as well as boost if either were still at work.
    const std::vector<double> input = stereo(noise(20000, 1.0, 1), noise(20000, 1.0, 2));
    const std::vector<double> out = limitWhole(limiter, input, 2);
    ASSERT_EQ(out.size(), input.size());
    EXPECT_EQ(out, input);
}

TEST(Limiter, UnpreparedFormatsPassUnchanged)
{
    Limiter nine, slow;
    nine.prepare(rate, 9);
    slow.prepare(7000, 2);
    EXPECT_FALSE(nine.prepared());
    EXPECT_FALSE(slow.prepared());
    // Enabled on purpose, so that the sound passes because of the format and not because the
    // limiter is off.
    nine.enabled = slow.enabled = true;
    std::vector<double> block = noise(9 * 500, 1.0, 4);
    const std::vector<double> input = block;
    // Returning all 500 frames means that nothing is held back. The block goes through both
    // limiters in turn and is compared once.
    EXPECT_EQ(nine.process(block.data(), 500, 9), 500u);
    EXPECT_EQ(slow.process(block.data(), 500, 9), 500u);
    EXPECT_EQ(block, input);
}

TEST(Limiter, IsolatedPeakLeavesAtTheCeiling)
{
    Limiter limiter;
    limiter.prepare(rate, 1);
    limiter.enabled = true;
    std::vector<double> input(20000, 0.0);
    input[5000] = 1.0;
    const std::vector<double> out = limitWhole(limiter, input, 1);
    // limitWhole removes the delay, so the peak is found at its input index. The factor 1 + 1e-12
    // allows for rounding, and the lower bound catches a gain reduced further than needed.
    EXPECT_LE(out[5000], Limiter::ceilingFactor() * (1 + 1e-12));
    EXPECT_GT(out[5000], Limiter::ceilingFactor() * 0.99);
}

TEST_P(LimiterPeaks, SampleAndTruePeaksStayBelowTheCeiling)
{
    const PeakCase& c = GetParam();
    Limiter limiter;
    limiter.prepare(rate, 2);
    limiter.enabled = true;
    limiter.boostDb = c.boostDb;
    const std::vector<double> input = testSignal(c.kind);
    const std::vector<double> out = limitWhole(limiter, input, 2);
    ASSERT_EQ(out.size(), input.size());
    EXPECT_LE(peakAbs(out), Limiter::ceilingFactor() * (1 + 1e-12));
    const double truePeakDb = toDb(ownTruePeak(out, 2));
    EXPECT_LE(truePeakDb, -1.0);
    // It limits rather than mutes: the loud input still comes close to the ceiling.
    EXPECT_GT(truePeakDb, -2.0);
    const double ffmpegPeak = ffmpegTruePeakDb(out, rate, 2);
    // Tells a failed ffmpeg run apart from a peak that is too high, as a NaN would fail the next
    // comparison too.
    ASSERT_FALSE(std::isnan(ffmpegPeak));
    EXPECT_LE(ffmpegPeak, -1.0);
    std::printf("%s +%g dB: sample %.4f dBFS, own %.3f dBTP, ffmpeg %.1f dBTP\n", c.kind.c_str(),
                c.boostDb, toDb(peakAbs(out)), truePeakDb, ffmpegPeak);
}

INSTANTIATE_TEST_SUITE_P(
    Signals, LimiterPeaks,
    ::testing::ValuesIn([] {
        std::vector<PeakCase> cases;
        for (const char* kind : {"sine997", "quarterRate45", "bursts11k", "noise", "impulsePairs"})
            for (double boost : {0.0, 6.0, 18.0})
                cases.push_back({kind, boost});
        return cases;
    }()),
    [](const ::testing::TestParamInfo<PeakCase>& info) {
        // Casting to int keeps the decimal point out, which googletest does not allow in names:
        // 6.0 gives "sine997Boost6". Boosts that differ in their fraction alone would clash.
        return info.param.kind + "Boost" + std::to_string(static_cast<int>(info.param.boostDb));
    });

TEST(Limiter, BoostRampsOverOneBlockAndQuietSoundIsOnlyBoosted)
{
    Limiter limiter;
    limiter.prepare(rate, 1);
    limiter.enabled = true;
    limiter.boostDb = 6.0;
    const std::vector<double> input = sine(440, rate, 48000, 1, 0.1);
    const std::vector<double> out = limitWhole(limiter, input, 1);
    const double factor = std::pow(10.0, 6.0 / 20.0);
    // Frame 100 lies inside the ramp, so its gain must still be short of the full factor. The
    // input there is about -0.05, which makes the division usable.
    EXPECT_LT(std::fabs(out[100] / input[100]), factor);
    // The boosted sine peaks at about 0.2, well below the ceiling, so from frame 1024 on the
    // output must be the input times about 1.995 and nothing else.
    for (std::size_t f = blockFrames; f < input.size(); ++f)
        ASSERT_NEAR(out[f], input[f] * factor, 1e-12) << f;
}

TEST(Limiter, DetectorPhaseZeroIsTheDelayedInput)
{
    for (double sampleRate : {48000.0, 96000.0}) {
        TruePeakDetector detector;
        detector.prepare(sampleRate, 1);
        EXPECT_EQ(detector.delayFrames(), 16u);
        const std::vector<double>& taps = detector.phase(0);
        // Phase 0 has 33 taps with a single 1 in the middle, at index 16, so it hands on the input
        // sample itself, 16 frames late. The phases between samples have 32.
        ASSERT_EQ(taps.size(), 33u);
        for (std::size_t i = 0; i < taps.size(); ++i)
            EXPECT_NEAR(taps[i], i == 16 ? 1.0 : 0.0, 1e-15) << i;
        for (std::uint32_t p = 1; p < detector.oversampling(); ++p)
            EXPECT_EQ(detector.phase(p).size(), 32u);
    }
    TruePeakDetector plain;
    plain.prepare(192000, 2);
    EXPECT_EQ(plain.delayFrames(), 0u);
    const double frame[2] = {0.3, -0.7};
    // At 192000 Hz the result is the largest magnitude across the channels of the frame, here that
    // of -0.7, without delay.
    EXPECT_EQ(plain.process(frame, true), 0.7);
    EXPECT_EQ(plain.process(frame, false), 0.0);
}
