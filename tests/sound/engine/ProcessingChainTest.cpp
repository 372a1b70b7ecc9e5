/*
 * Checks what ProcessingChain does to its stages across calls: the mask it gives the compressor's
 * detector, the frames the limiter holds back, and when a tail is played. The chain works on stage
 * objects the tests own, so a test can set or read a stage between calls. Audio passes through
 * process in place first; playTail then hands out what is still held.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "sound/engine/ProcessingChain.h"

namespace Corvelane {
namespace {

// Interleaved doubles, 8 bytes a sample: 48000 Hz stereo gives a block of 16 bytes and 768000
// bytes per second.
AudioFormat engineFormat(std::uint32_t rate, std::uint16_t channels)
{
    const auto blockAlign = static_cast<std::uint16_t>(channels * 8);
    return {rate, channels, 64, blockAlign, 0, rate * blockAlign};
}

// Declared before the chain in each test, so the stages outlive the chain that works on them.
struct Stages {
    Equalizer equalizer;
    Crossfeed crossfeed;
    Compressor compressor;
    Limiter limiter;
};

TEST(ProcessingChain, TheDetectorSkipsTheLfeOfSixAndEightChannels)
{
    Stages s;
    ProcessingChain chain(s.equalizer, s.crossfeed, s.compressor, s.limiter);
    std::vector<double> block(8 * 64, 0.1);
    // -9 is every bit but bit 3 (value 8), the LFE's place in 5.1 and 7.1 order; -1 is every
    // channel. The second 6 shows that the mask comes back after mono.
    const std::pair<std::uint16_t, std::int32_t> cases[] = {{6, -9}, {2, -1}, {8, -9}, {1, -1}, {6, -9}};
    for (auto [channels, mask] : cases) {
        s.compressor.detectorChannelMask = 12345;  // only a change of the channel count sets it
        chain.process(block.data(), 64, engineFormat(48000, channels));
        EXPECT_EQ(s.compressor.detectorChannelMask, mask) << channels << " channels";
        chain.process(block.data(), 64, engineFormat(48000, channels));
        EXPECT_EQ(s.compressor.detectorChannelMask, mask);
    }
}

TEST(ProcessingChain, TheLimiterHoldsItsLookAheadUntilTheTail)
{
    Stages s;
    const AudioFormat format = engineFormat(48000, 2);
    s.limiter.prepare(48000, 2);
    s.crossfeed.prepare(48000, 2);
    ProcessingChain chain(s.equalizer, s.crossfeed, s.compressor, s.limiter);
    std::vector<double> input(4096 * 2);
    for (std::size_t i = 0; i < input.size(); ++i)
        input[i] = 0.5 * std::sin(0.01 * static_cast<double>(i));
    std::vector<double> block = input;
    const std::uint64_t first = chain.process(block.data(), 4096, format);
    EXPECT_LT(first, 4096u);
    EXPECT_EQ(first, 4096u - s.limiter.latencyFrames());
    // Only the first frames of the block are output; the rest waits in the limiter until playTail.
    std::vector<double> out(block.begin(), block.begin() + static_cast<std::ptrdiff_t>(first * 2));

    std::vector<double> buffer(1000 * 2);
    std::uint64_t runs = 0;
    chain.playTail(buffer.data(), 1000, format, std::stop_token(), [&](const double* samples, std::uint64_t frames) {
        out.insert(out.end(), samples, samples + frames * 2);
        ++runs;
    });
    EXPECT_GE(runs, 1u);
    // Every stage off: what comes out is what went in.
    EXPECT_EQ(out, input);
}

TEST(ProcessingChain, NoTailWithoutAPreparedLimiterOrInput)
{
    Stages s;
    ProcessingChain chain(s.equalizer, s.crossfeed, s.compressor, s.limiter);
    std::vector<double> buffer(64);
    int calls = 0;
    auto count = [&](const double*, std::uint64_t) { ++calls; };
    // Two reasons for no tail: here the limiter is unprepared, below it is prepared but has been
    // fed nothing.
    chain.playTail(buffer.data(), 32, engineFormat(48000, 2), std::stop_token(), count);
    s.limiter.prepare(48000, 2);
    chain.playTail(buffer.data(), 32, engineFormat(48000, 2), std::stop_token(), count);
    EXPECT_EQ(calls, 0);
}

}  // namespace
}  // namespace Corvelane
