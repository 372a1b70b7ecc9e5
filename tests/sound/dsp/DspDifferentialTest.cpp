// The limiter and the equaliser against their earlier forms, bit for bit, at the common rates
// with one to eight channels, on noise, transients and silence, through settings changes.
#include "sound/dsp/Equalizer.h"
#include "sound/dsp/Limiter.h"
#include "sound/dsp/TruePeakDetector.h"
#include "sound/dsp/VectorKernels.h"

#include "tests/sound/dsp/DspSignals.h"
#include "tests/sound/dsp/ReferenceEqualizer.h"
#include "tests/sound/dsp/ReferenceLimiter.h"

#include <gtest/gtest.h>

#include <cstring>
#include <iterator>
#include <limits>
#include <random>
#include <string>

using namespace Corvelane;

namespace {

// caseName uses these values as indexes into its list of names, so both must keep the same order.
enum class Signal { LoudNoise, QuietNoise, Transients, Silence };

// The channel count is not part of a case; each test loops over the counts itself.
struct DifferentialCase {
    double rate;
    Signal signal;
};

// 0.3 s: longer than the limiter's hold and several turns of its smoothing ring.
std::vector<double> makeSignal(Signal signal, double rate, std::uint64_t channels)
{
    // At 48000 Hz this is 14400 frames.
    const std::uint64_t frames = static_cast<std::uint64_t>(rate * 0.3);
    // Rate and channel count make up the seed, so each combination gets its own noise and yet the
    // same noise on each run and for each kernel path.
    const std::uint32_t seed = static_cast<std::uint32_t>(rate) + static_cast<std::uint32_t>(channels);
    switch (signal) {
    case Signal::LoudNoise:
        return CorvelaneTest::noise(frames * channels, 0.7, seed);
    case Signal::QuietNoise: {
        // Mostly below the level where the limiter has anything to do, with one loud stretch.
        std::vector<double> samples = CorvelaneTest::noise(frames * channels, 0.2, seed);
        // 400 frames from the middle are raised to five times their level. The frame count is even
        // at the four rates used, so the stretch starts on a frame boundary.
        for (std::uint64_t i = samples.size() / 2; i < samples.size() / 2 + 400 * channels; ++i)
            samples[i] *= 5.0;
        return samples;
    }
    case Signal::Transients: {
        // Clicks of either sign on silence, a few not finite, and a short full-scale burst.
        std::vector<double> samples(frames * channels, 0.0);
        std::uint64_t state = seed;
        // Clicks fall on frames 37, 1034, 2031 and so on. The step of 997 shares no factor with
        // the block sizes' pattern length, which moves the clicks around within the blocks.
        for (std::uint64_t f = 37; f < frames; f += 997) {
            // A 64-bit linear congruential step that relies on unsigned wraparound. Channel and
            // sign are taken from higher bits, because the lowest bits of such a generator repeat
            // after short periods.
            state = state * 6364136223846793005ull + 1442695040888963407ull;
            const std::uint64_t c = (state >> 33) % channels;
            samples[f * channels + c] = (state >> 40) % 2 ? 1.0 : -0.93;
        }
        // At 48000 Hz the NaN lands on frame 4800 in the first channel and the infinity on frame
        // 4805 in the last one. With one channel both hit the same channel.
        samples[(frames / 3) * channels] = std::numeric_limits<double>::quiet_NaN();
        samples[(frames / 3 + 5) * channels + channels - 1] = std::numeric_limits<double>::infinity();
        // The sign flips on each frame, which is the fastest alternation the rate can hold, on the
        // first channel only.
        for (std::uint64_t f = frames * 2 / 3; f < frames * 2 / 3 + 64; ++f)
            samples[f * channels] = f % 2 ? 1.0 : -1.0;
        return samples;
    }
    case Signal::Silence:
        return std::vector<double>(frames * channels, 0.0);
    }
    return {};
}

// Blocks of uneven sizes, as the decoder hands them over.
std::vector<std::uint64_t> blockSizes(std::uint64_t frames)
{
    // The single frame and the 17 frames test very short calls, while 4096 gives a long one. One
    // round of the pattern covers 7519 frames.
    const std::uint64_t pattern[] = {1024, 333, 1, 4096, 17, 2048};
    std::vector<std::uint64_t> sizes;
    for (std::size_t i = 0; frames > 0; ++i) {
        // The last block is cut to what is left, so the sizes add up to exactly the given frame
        // count.
        const std::uint64_t n = std::min(frames, pattern[i % 6]);
        sizes.push_back(n);
        frames -= n;
    }
    return sizes;
}

// Comparing bytes instead of values tells 0.0 from -0.0 and lets identical NaNs match, which ==
// would not do. The transient signal puts a NaN into the input, so this matters.
bool sameBits(const double* a, const double* b, std::uint64_t count)
{
    return std::memcmp(a, b, count * sizeof(double)) == 0;
}

// Gives names such as 48000HzSilence. GoogleTest needs them to be unique within the suite, so a
// second case with the same rate and signal would clash.
std::string caseName(const testing::TestParamInfo<DifferentialCase>& info)
{
    const char* signals[] = {"LoudNoise", "QuietNoise", "Transients", "Silence"};
    return std::to_string(static_cast<int>(info.param.rate)) + "Hz" +
           signals[static_cast<int>(info.param.signal)];
}

const auto everyCase = testing::Values(
    DifferentialCase{44100, Signal::LoudNoise}, DifferentialCase{44100, Signal::QuietNoise},
    DifferentialCase{44100, Signal::Transients}, DifferentialCase{44100, Signal::Silence},
    DifferentialCase{48000, Signal::LoudNoise}, DifferentialCase{48000, Signal::QuietNoise},
    DifferentialCase{48000, Signal::Transients}, DifferentialCase{48000, Signal::Silence},
    DifferentialCase{96000, Signal::LoudNoise}, DifferentialCase{96000, Signal::QuietNoise},
    DifferentialCase{96000, Signal::Transients}, DifferentialCase{96000, Signal::Silence},
    DifferentialCase{192000, Signal::LoudNoise}, DifferentialCase{192000, Signal::QuietNoise},
    DifferentialCase{192000, Signal::Transients}, DifferentialCase{192000, Signal::Silence});

// The kernels a stage may be prepared with, widest first.
enum class KernelPath { Avx512, Avx2, Scalar };

// Allowing a path also allows the narrower ones: Avx512 permits both vector forms, Avx2 turns off
// only the AVX-512 one, and Scalar turns off both.
void allowKernels(KernelPath path)
{
    allowAvx512Kernels(path == KernelPath::Avx512);
    allowAvx2Kernels(path != KernelPath::Scalar);
}

// Runs a test body with each of the processor's vector kernels and again with the scalar forms.
class EveryKernelPath : public testing::TestWithParam<DifferentialCase> {
protected:
    // The switches outlive the test, and onEveryPath ends on the scalar forms. Without this, later
    // tests would quietly run without vector kernels.
    void TearDown() override { allowKernels(KernelPath::Avx512); }

    // The body has to create and prepare its own stages, so that they are set up under the path
    // just allowed. A failed ASSERT inside it leaves only the body, and the remaining paths still
    // run.
    template <typename Body>
    void onEveryPath(Body&& body)
    {
        const char* names[] = {"AVX-512 kernels", "AVX2 kernels", "scalar forms"};
        for (KernelPath path : {KernelPath::Avx512, KernelPath::Avx2, KernelPath::Scalar}) {
            SCOPED_TRACE(names[static_cast<int>(path)]);
            allowKernels(path);
            body();
        }
    }
};

using LimiterDifferential = EveryKernelPath;

// Boost on, then a higher boost, off and on again: the ramps, the detector's recording-only
// frames and the end-of-stream silence all run.
TEST_P(LimiterDifferential, MatchesTheReferenceBitForBit)
{
    const DifferentialCase& param = GetParam();
    onEveryPath([&] {
    for (std::uint64_t channels = 1; channels <= 8; ++channels) {
        SCOPED_TRACE(std::to_string(channels) + " channels");
        std::vector<double> ours = makeSignal(param.signal, param.rate, channels);
        // The extra 1000 silent frames carry the tail of the signal through the limiter. The
        // reference's copy is made after this, so both get the same input.
        ours.resize(ours.size() + 1000 * channels, 0.0);
        std::vector<double> theirs = ours;
        Limiter limiter;
        CorvelaneTest::ReferenceLimiter reference;
        limiter.prepare(param.rate, channels);
        reference.prepare(param.rate, channels);
        const std::vector<std::uint64_t> sizes = blockSizes(ours.size() / channels);
        std::uint64_t at = 0;
        for (std::size_t block = 0; block < sizes.size(); ++block) {
            // Switches the stage off in blocks 5, 12, 19 and so on. At 48000 Hz there are 13
            // blocks, so it is off in blocks 5 and 12, and the boost rises from 6 to 12 dB at
            // block 6.
            const bool on = block % 7 != 5;
            const double boost = block < sizes.size() / 2 ? 6.0 : 12.0;
            limiter.enabled = on;
            reference.enabled = on;
            limiter.boostDb = boost;
            reference.boostDb = boost;
            const std::uint64_t written = limiter.process(ours.data() + at * channels, sizes[block], channels);
            const std::uint64_t expected = reference.process(theirs.data() + at * channels, sizes[block], channels);
            // The written counts are compared first, because the check below covers only that many
            // frames of the block.
            ASSERT_EQ(written, expected) << "block " << block;
            ASSERT_TRUE(sameBits(ours.data() + at * channels, theirs.data() + at * channels,
                                 written * channels))
                << "block " << block;
            // Moves on by the input size, not by the written count, since the next input block
            // starts there in both buffers.
            at += sizes[block];
        }
    }
    });
}

// With an empty prefix the suite keeps its plain name, as in
// LimiterDifferential.MatchesTheReferenceBitForBit/48000HzSilence.
INSTANTIATE_TEST_SUITE_P(, LimiterDifferential, everyCase, caseName);

// The detector's peaks themselves, each vector form against the scalar one, on loud noise with
// overflowing and huge samples among it; and the shortcut, fed in runs of uneven lengths (some
// longer than the detector records at once), answers 0 only where the peak stays at the ceiling.
TEST(TruePeakKernels, VectorAndScalarPeaksAgreeBitForBit)
{
    const double ceiling = Limiter::ceilingFactor();
    const std::size_t runs[] = {1, 7, 300, 64, 33, 1000, 2};
    for (double rate : {44100.0, 96000.0, 192000.0}) {
        for (std::uint64_t channels : {1, 2, 3, 6, 8}) {
            SCOPED_TRACE(std::to_string(channels) + " channels at " + std::to_string(rate));
            std::vector<double> samples = CorvelaneTest::noise(20000 * channels, 1.3, 5);
            // The infinity tests non-finite input. 1e308 is still finite but close to the largest
            // double, so sums over it can overflow.
            samples[777 * channels] = std::numeric_limits<double>::infinity();
            samples[1500 * channels] = 1e308;
            // Frames 5000 to 8999 drop to a tenth of their level, which gives the shortcut 4000
            // quiet frames to skip.
            for (std::size_t i = 5000 * channels; i < 9000 * channels; ++i)
                samples[i] *= 0.1;
            TruePeakDetector widest, avx2, scalar, shortcut;
            // Each detector is prepared right after its path is allowed and keeps those kernels.
            // The switches can therefore change between the prepare calls without affecting the
            // detectors already set up.
            allowKernels(KernelPath::Avx512);
            widest.prepare(rate, channels);
            shortcut.prepare(rate, channels);
            allowKernels(KernelPath::Avx2);
            avx2.prepare(rate, channels);
            allowKernels(KernelPath::Scalar);
            scalar.prepare(rate, channels);
            // This test does not use the EveryKernelPath fixture, so it puts the widest setting
            // back itself.
            allowKernels(KernelPath::Avx512);
            const std::size_t frames = samples.size() / channels;
            std::vector<double> shortcutPeaks(frames);
            for (std::size_t f = 0, r = 0; f < frames; ++r) {
                // The run lengths repeat in a cycle and the last run is cut to the frames that
                // remain. Each run picks up where the previous one ended, so the detector's
                // history must carry across calls.
                const std::size_t n = std::min(runs[r % std::size(runs)], frames - f);
                shortcut.peaksAbove(samples.data() + f * channels, n, ceiling, shortcutPeaks.data() + f);
                f += n;
            }
            int skipped = 0;
            for (std::size_t f = 0; f < frames; ++f) {
                const double* frame = samples.data() + f * channels;
                const double a = scalar.process(frame, true);
                const double b = avx2.process(frame, true);
                const double w = widest.process(frame, true);
                ASSERT_EQ(std::memcmp(&a, &b, sizeof a), 0) << "AVX2, frame " << f;
                ASSERT_EQ(std::memcmp(&a, &w, sizeof a), 0) << "AVX-512, frame " << f;
                const double c = shortcutPeaks[f];
                // A 0 from the shortcut where the scalar form measured something counts as
                // skipped, and is allowed only if the true peak does not exceed the ceiling. In
                // the other cases the two must agree bit for bit.
                if (c == 0.0 && a != 0.0) {
                    ++skipped;
                    ASSERT_LE(a, ceiling) << "frame " << f;
                } else {
                    ASSERT_EQ(std::memcmp(&a, &c, sizeof a), 0) << "frame " << f;
                }
            }
            // Guards against a shortcut that never skips, which would pass each check above. The
            // limit stays below 4000 to leave room at the edges of the quiet stretch.
            EXPECT_GT(skipped, 3000) << "the quiet stretch is measured without the shortcut";
        }
    }
}

// Ten bands of every type with a pre-gain, switched off and on (the crossfades) and changed.
EqState mixedBands(double shift)
{
    EqState state;
    state.enabled = true;
    state.preGainDb = -3.5;
    const EqBand::Type types[] = {EqBand::LowShelf, EqBand::Peaking, EqBand::Peaking, EqBand::Notch,
                                  EqBand::Peaking,  EqBand::BandPass, EqBand::Peaking, EqBand::HighShelf,
                                  EqBand::LowPass,  EqBand::HighPass};
    const double gains[] = {4, -3, 6, -8, 2.5, 0.5, -1, 7, -12, 3};
    // The bands are an octave apart, from 31.25 Hz up to 16000 Hz before the shift. With a shift
    // of 1.1 the first one moves to 34.375 Hz.
    for (int b = 0; b < 10; ++b)
        state.bands[b] = {true, types[b], 31.25 * std::pow(2.0, b) * shift, gains[b], 1.4};
    // The low-pass and high-pass would otherwise sit at 8000 and 16000 Hz and remove most of the
    // sound between them. At 19000 and 25 Hz they leave the other bands something to work on, and
    // the shift does not move them.
    state.bands[8].frequencyHz = 19000.0;
    state.bands[9].frequencyHz = 25.0;
    // An eleventh band with a type value that none of the bands above uses. The equaliser and the
    // reference have to treat it alike.
    state.bands[10] = {true, static_cast<EqBand::Type>(9), 500.0, 6.0, 1.0};
    return state;
}

using EqualizerDifferential = EveryKernelPath;

TEST_P(EqualizerDifferential, MatchesTheReferenceBitForBit)
{
    const DifferentialCase& param = GetParam();
    onEveryPath([&] {
    // Ten channels on the largest count: the ninth and tenth pass untouched.
    for (std::uint64_t channels : {1, 2, 3, 4, 5, 6, 7, 8, 10}) {
        SCOPED_TRACE(std::to_string(channels) + " channels");
        std::vector<double> ours = makeSignal(param.signal, param.rate, channels);
        std::vector<double> theirs = ours;
        Equalizer equalizer;
        CorvelaneTest::ReferenceEqualizer reference;
        const std::vector<std::uint64_t> sizes = blockSizes(ours.size() / channels);
        std::uint64_t at = 0;
        for (std::size_t block = 0; block < sizes.size(); ++block) {
            // Block 0 sets the unshifted bands, block 9 the shifted ones, block 18 switches the
            // equaliser off and block 27 turns it on again. The longer signals at 96000 and 192000
            // Hz are the ones that reach block 18.
            if (block % 9 == 0) {
                EqState state = mixedBands(block % 2 ? 1.1 : 1.0);
                state.enabled = block % 27 != 18;
                equalizer.setState(state);
                reference.setState(state);
            }
            equalizer.process(ours.data() + at * channels, sizes[block], channels, param.rate);
            reference.process(theirs.data() + at * channels, sizes[block], channels, param.rate);
            // The whole block is compared, including channels nine and ten, so a change to a
            // channel that should pass untouched shows up as well.
            ASSERT_TRUE(sameBits(ours.data() + at * channels, theirs.data() + at * channels,
                                 sizes[block] * channels))
                << "block " << block;
            at += sizes[block];
        }
    }
    });
}

INSTANTIATE_TEST_SUITE_P(, EqualizerDifferential, everyCase, caseName);

}  // namespace
