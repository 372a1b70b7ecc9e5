// Every setting the GUI thread may change while the decode thread processes, changed in a loop
// against a running block loop; the ThreadSanitizer build proves the hand-over.
#include "DspSignals.h"

#include "sound/dsp/Compressor.h"
#include "sound/dsp/Crossfeed.h"
#include "sound/dsp/Equalizer.h"
#include "sound/dsp/Limiter.h"
#include "sound/dsp/TimeStretcher.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>

using namespace Corvelane;
using namespace CorvelaneTest;

// This thread plays the GUI and takes no lock around the setters, while the decode thread runs
// equaliser, crossfeed, compressor, limiter and stretcher in turn over the same objects.
TEST(StageSettings, ChangedInALoopWhileBlocksAreProcessed)
{
    constexpr double rate = 48000.0;
    Equalizer equalizer;
    Crossfeed crossfeed;
    Compressor compressor;
    Limiter limiter;
    TimeStretcher stretcher;
    crossfeed.prepare(rate, 2);
    limiter.prepare(rate, 2);
    stretcher.prepare(rate, 2);

    std::atomic<bool> stop{false};
    std::atomic<int> blocks{0};
    std::atomic<bool> finite{true};
    std::thread decode([&] {
        const std::vector<double> source = noise(2 * 512, 0.9, 1);
        std::vector<double> block;
        std::vector<double> stretched;
        while (!stop.load()) {
            // The stages work in place, so every round starts from a fresh copy of the same noise.
            block = source;
            equalizer.process(block.data(), 512, 2, rate);
            crossfeed.process(block.data(), 512);
            compressor.process(block.data(), 512, 2, rate);
            // The limiter may release fewer frames than it took; just those go on to the
            // stretcher.
            const std::uint64_t released = limiter.process(block.data(), 512, 2);
            stretched.clear();
            stretcher.process(block.data(), released, stretched);
            if (stretched.size() > 1 << 20)
                stretcher.reset();
            // The flag is only ever lowered, so one bad sample in any round fails the test.
            for (double value : block) {
                if (!std::isfinite(value))
                    finite = false;
            }
            blocks.fetch_add(1);
        }
    });

    // Runs until both goals are met: 200 processed blocks and 2000 rounds of changes.
    for (int i = 0; blocks.load() < 200 || i < 2000; ++i) {
        EqState state;
        // The differing moduli keep the settings from changing in step. The third band value
        // climbs by 37 a round and reaches 74063 at i = 1999, above the sample rate itself.
        state.enabled = i % 3 != 0;
        state.preGainDb = -(i % 7);
        state.bands[i % 12] = {true, i % 7, 100.0 + 37.0 * i, (i % 13) - 6.0, 0.5 + i % 4};
        equalizer.setState(state);
        (void)equalizer.enabled();
        compressor.enabled = i % 5 != 0;
        compressor.setSettings(compressorPresetSettings(static_cast<std::size_t>(i % 7)));
        (void)compressor.settings();
        (void)compressor.active();
        limiter.enabled = i % 4 != 0;
        limiter.boostDb = static_cast<double>(i % 19);
        crossfeed.enabled = i % 2 == 0;
        crossfeed.setAmount((i % 10) / 9.0);
        crossfeed.preset = i % 4;
        if (i % 50 == 0)
            crossfeed.requestReset();
        (void)crossfeed.isActive();
        // Steps through sixteen speeds from 0.25 to 4.0.
        stretcher.setSpeed(0.25 + (i % 16) * 0.25);
        std::this_thread::yield();
    }
    stop = true;
    // The thread uses this function's locals by reference, so it must end before they go out of
    // scope.
    decode.join();
    EXPECT_GE(blocks.load(), 200);
    EXPECT_TRUE(finite.load());
}
