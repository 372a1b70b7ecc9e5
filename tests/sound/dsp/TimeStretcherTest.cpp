/*
 * Checks the time stretcher on generated sines and noise: its window sizes, output length, pitch,
 * speed limits, reset and end-of-stream flush. Most tests prepare a fresh stretcher, set a speed
 * and pass a whole signal through stretchWhole, which feeds it in blocks and then finishes the
 * stream. The output is judged by frame count and frequency where the sound is really stretched,
 * and sample for sample where it has to equal the input.
 */
#include "DspSignals.h"

#include "sound/dsp/TimeStretcher.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using namespace Corvelane;
using namespace CorvelaneTest;

namespace {

constexpr double rate = 48000.0;

// Feeds SIGNAL in blocks of BLOCK frames, then ends the stream.
std::vector<double> stretchWhole(TimeStretcher& stretcher, const std::vector<double>& signal,
                                 std::uint64_t channels, std::uint64_t block = 4096)
{
    std::vector<double> out;
    const std::uint64_t frames = signal.size() / channels;
    // The last block is cut to what remains: 48000 frames make eleven blocks of 4096 and one of
    // 2944. Each call adds to the same output vector.
    for (std::uint64_t at = 0; at < frames; at += block)
        stretcher.process(signal.data() + at * channels, std::min(block, frames - at), out);
    stretcher.finish(out);
    return out;
}

class TimeStretcherSpeed : public ::testing::TestWithParam<double> {};

}  // namespace

TEST(TimeStretcher, WindowShapeByRate)
{
    struct Case {
        double rate;
        std::uint64_t window, overlap, radius, step;
    };
    // The window is twice the overlap, not 30 ms rounded by itself: at 44100 Hz, 15 ms is 661.5
    // frames, cut to 661, so the window is 1322 where 30 ms would be 1323.
    for (const Case& c : {Case{48000, 1440, 720, 480, 3}, Case{44100, 1322, 661, 441, 2},
                          Case{8000, 240, 120, 80, 1}}) {
        TimeStretcher stretcher;
        stretcher.prepare(c.rate, 2);
        EXPECT_EQ(stretcher.windowFrames(), c.window) << c.rate;
        EXPECT_EQ(stretcher.overlapFrames(), c.overlap) << c.rate;
        EXPECT_EQ(stretcher.searchRadius(), c.radius) << c.rate;
        EXPECT_EQ(stretcher.searchStep(), c.step) << c.rate;
    }
}

// Stretches one second of a 1 kHz tone: the frame count must follow 1 / speed, 192000 at 0.25 and
// 12000 at 4.0, while the tone stays at 1 kHz.
TEST_P(TimeStretcherSpeed, LengthFollowsSpeedAndPitchStays)
{
    const double speed = GetParam();
    TimeStretcher stretcher;
    stretcher.prepare(rate, 2);
    stretcher.setSpeed(speed);
    const std::uint64_t frames = 48000;
    const std::vector<double> input = sine(1000, rate, frames, 2, 0.5);
    const std::vector<double> out = stretchWhole(stretcher, input, 2);
    const double outFrames = static_cast<double>(out.size() / 2);
    const double expected = frames / speed;
    EXPECT_NEAR(outFrames, expected,
                static_cast<double>(stretcher.windowFrames() + stretcher.searchRadius()));
    // The end of the stream flushes what is held, so nothing of the duration is lost. Only an
    // analysis hop longer than window and search together (fast speeds) may overshoot the end.
    const double hop = static_cast<double>(stretcher.overlapFrames()) * speed;
    const double reach = static_cast<double>(stretcher.windowFrames() + stretcher.searchRadius());
    EXPECT_GE(outFrames, expected - 1.0);
    // At speed 4.0 the hop is 720 * 4 = 2880 and the reach 1440 + 480 = 1920, so the 960 frames
    // beyond it allow 240 more output frames. At 1.5 the hop is 1080 and nothing is added.
    EXPECT_LE(outFrames, expected + 1.0 + std::max(hop - reach, 0.0) / speed);

    // Measures the middle 80 percent, away from the start and the flushed end.
    const std::uint64_t from = static_cast<std::uint64_t>(outFrames * 0.1);
    const std::uint64_t to = static_cast<std::uint64_t>(outFrames * 0.9);
    EXPECT_NEAR(zeroCrossingFrequency(out, 2, rate, from, to), 1000.0, 2.0);
    // The last window is flushed: the end of the stream still carries the tone.
    const std::uint64_t last = out.size() / 2;
    // 240 frames are five periods of the tone. A steady sine of peak 0.5 has an RMS of about
    // 0.354, so silence or a mostly empty tail fails.
    EXPECT_GT(rms(out, 2, 0, last - 240, last), 0.2);
}

INSTANTIATE_TEST_SUITE_P(Speeds, TimeStretcherSpeed, ::testing::Values(0.25, 0.5, 1.5, 4.0),
                         [](const ::testing::TestParamInfo<double>& info) {
                             // Test names may not contain a decimal point, so 0.25 becomes x25 and
                             // 1.5 becomes x150.
                             return "x" + std::to_string(static_cast<int>(info.param * 100));
                         });

// Real stretching at 1.0005 would turn 20000 frames into about 19990; equality with the input
// shows that such a speed passes the samples through.
TEST(TimeStretcher, NearUnitySpeedIsBitExact)
{
    TimeStretcher stretcher;
    stretcher.prepare(rate, 2);
    stretcher.setSpeed(1.0005);
    const std::vector<double> input = noise(2 * 20000, 0.5, 3);
    EXPECT_EQ(stretchWhole(stretcher, input, 2), input);
}

TEST(TimeStretcher, SpeedIsClamped)
{
    TimeStretcher stretcher;
    EXPECT_EQ(stretcher.speed(), 1.0);
    stretcher.setSpeed(0.2);
    EXPECT_EQ(stretcher.speed(), 0.25);
    stretcher.setSpeed(5.0);
    EXPECT_EQ(stretcher.speed(), 4.0);
}

// The noise before and after the reset comes from different seeds, so any leftover of the old
// stream in the first overlap would break the comparison.
TEST(TimeStretcher, ResetStartsWithTheNewFramesUnchanged)
{
    TimeStretcher stretcher;
    stretcher.prepare(rate, 2);
    stretcher.setSpeed(1.5);
    std::vector<double> out;
    const std::vector<double> before = noise(2 * 10000, 0.5, 4);
    stretcher.process(before.data(), 10000, out);
    EXPECT_FALSE(out.empty());
    stretcher.reset();

    out.clear();
    const std::vector<double> after = noise(2 * 10000, 0.5, 5);
    stretcher.process(after.data(), 10000, out);
    const std::size_t overlap = stretcher.overlapFrames() * 2;
    // Stops the test here if the output is too short, since the comparison below would read past
    // its end.
    ASSERT_GE(out.size(), overlap);
    EXPECT_TRUE(std::equal(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(overlap),
                           after.begin()));
}

TEST(TimeStretcher, ShortStreamIsStillDelivered)
{
    // Less input than one analysis needs: all of it comes out at the end.
    TimeStretcher stretcher;
    stretcher.prepare(rate, 1);
    stretcher.setSpeed(0.5);
    // 1000 frames are less than window and search together, 1920 at this rate. Half speed makes
    // them 2000, and the first overlap of 720 is still the input unchanged.
    const std::vector<double> input = sine(1000, rate, 1000, 1, 0.5);
    const std::vector<double> out = stretchWhole(stretcher, input, 1);
    EXPECT_NEAR(static_cast<double>(out.size()), 2000.0, 1.0);
    EXPECT_TRUE(std::equal(input.begin(), input.begin() + 720, out.begin()));
}
