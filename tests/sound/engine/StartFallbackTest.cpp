// What the engine does when the output refuses what it is offered: DSD steps down its PCM rate,
// refused IEC 61937 is reopened as PCM at the same position, and AutoDirect that ended up in the
// mixer tries Exclusive again at lower DSD rates before it gives up.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "tests/sound/engine/EngineRig.h"
#include "tests/sound/output/OutputRig.h"
#include "tests/support/DsdWriter.h"
#include "tests/support/Fixtures.h"

namespace Corvelane {
namespace {

using namespace CorvelaneTest;
using namespace std::chrono_literals;

// 64 times 44.1 kHz. The PCM rates tried for it are its 16th, 32nd and 64th part: 176400, 88200
// and 44100.
constexpr std::uint32_t dsd64 = 2822400;
const std::string refused = "The device does not support the format.";
const std::string firstStep =
    "The device does not take 176.4 kHz in WASAPI Exclusive; this DSD is played as PCM at 88.2 kHz.";
const std::string secondStep = "The device does not take 88.2 kHz in WASAPI Exclusive; this DSD is played as PCM at 44.1 kHz.";

std::filesystem::path writeDsd64(const TempDir& dir)
{
    const auto path = dir / "tone.dsf";
    writeDsf(path, dsd64, modulateTones(dsd64, dsd64 / 8, {1000.0, 1500.0}, 0.5));
    return path;
}

// The sample rates of the recorded starts in order, refused ones included, so a test can read the
// whole path of a fallback.
std::vector<std::uint32_t> startRates(const FakeSoundOutput& output)
{
    std::vector<std::uint32_t> rates;
    for (const auto& start : output.runs())
        rates.push_back(start.format.sampleRate);
    return rates;
}

TEST(StartFallback, RefusedDsdStepsDownTwiceThenGivesTheOutputsMessage)
{
    TempDir dir;
    EngineRig rig(FakeSoundOutput::Pace::Stepped);
    rig.engine->setOutputMode(OutputMode::Exclusive);
    rig.open(writeDsd64(dir));
    // One failure for each rate on the way down, so the single startPlayback call below runs out
    // of rates and returns the output's own text.
    rig.output->failStarts(3, refused);
    // Taken after open, so only what the start logs is compared.
    const std::string mark = logMark();
    std::string error;
    EXPECT_FALSE(rig.engine->startPlayback(error));
    EXPECT_EQ(error, refused);
    EXPECT_EQ(startRates(*rig.output), (std::vector<std::uint32_t>{176400, 88200, 44100}));
    // Each refusal logs its own line, then the step it leads to; the second step's line repeats
    // the first in front. After the third refusal there is no lower rate, so the closing message
    // follows.
    EXPECT_EQ(logMessagesSince(mark, "play"),
              (std::vector<std::string>{"Playback did not start: " + refused, firstStep, "Playback did not start: " + refused,
                                        firstStep + " " + secondStep, "Playback did not start: " + refused,
                                        "This DSD file is not accepted by the device in WASAPI Exclusive, neither as DoP "
                                        "nor as PCM; a different output mode is offered."}));

    // The rate that worked stays for the next start; a new mode starts again at the top.
    rig.output->failStarts(0, refused);
    ASSERT_TRUE(rig.engine->startPlayback(error)) << error;
    // 44100 is where the failed call above ended; the next start begins there and not at 176400.
    EXPECT_EQ(rig.output->runs().back().format.sampleRate, 44100u);
    rig.engine->stop();
    rig.engine->setOutputMode(OutputMode::Shared);
    ASSERT_TRUE(rig.engine->startPlayback(error)) << error;
    EXPECT_EQ(rig.output->runs().back().format.sampleRate, 176400u);
}

TEST(StartFallback, AutoDirectInTheMixerTriesLowerRatesThenGivesUp)
{
    TempDir dir;
    EngineRig rig(FakeSoundOutput::Pace::Stepped);
    rig.engine->setOutputMode(OutputMode::AutoDirect);
    // Filed with each successful start from here on: the device accepts every rate, yet the stream
    // always lands in the mixer. So the engine has to judge by the reported status, not by a
    // failed start.
    BackendStatus shared;
    shared.actualMode = OutputMode::Shared;
    shared.windowsMixerActive = true;
    rig.output->reportStatus(shared);
    rig.open(writeDsd64(dir));
    const std::string mark = logMark();
    std::string error;
    ASSERT_TRUE(rig.engine->startPlayback(error)) << error;
    // Three tries for Exclusive, then a fourth start back at the top rate, since the mixer takes
    // that as well as a lower one.
    EXPECT_EQ(startRates(*rig.output), (std::vector<std::uint32_t>{176400, 88200, 44100, 176400}));
    const auto messages = logMessagesSince(mark, "play");
    ASSERT_GE(messages.size(), 4u);
    EXPECT_EQ(messages[0], firstStep);
    EXPECT_EQ(messages[1], firstStep + " " + secondStep);
    EXPECT_EQ(messages[2], "The device takes this DSD in no form in WASAPI Exclusive; it is played through the Windows mixer.");
    EXPECT_NE(messages[3].find("Shared mode"), std::string::npos);  // the status line of the start that stands
    EXPECT_EQ(rig.engine->state(), EngineState::Playing);
}

// Where in the reference, near EXPECTED, the capture starts: compared past the capture's first
// AC-3 frames, which a decoder fresh from a seek makes without their overlap.
std::int64_t bestOffset(const std::vector<double>& reference, const std::vector<double>& capture, std::int64_t expected,
                        std::int64_t range, double& error)
{
    // Both counts are in frames. 3072 is two AC-3 frames of 1536, so the caller's capture must
    // hold at least 3072 + 4096 = 7168 frames.
    constexpr std::int64_t compared = 4096;
    constexpr std::int64_t skipped = 3072;
    std::int64_t best = 0;
    error = 1e300;
    for (std::int64_t offset = std::max<std::int64_t>(0, expected - range); offset <= expected + range; ++offset) {
        // Stops before the window would run past the reference; a higher offset would not fit
        // either.
        if (static_cast<std::size_t>(2 * (offset + skipped + compared)) > reference.size())
            break;
        double sum = 0.0;
        // The index counts interleaved stereo samples, 6144 up to 14336, so an offset in frames is
        // doubled before it is added.
        for (std::int64_t i = 2 * skipped; i < 2 * (skipped + compared); ++i) {
            const double d = reference[static_cast<std::size_t>(2 * offset + i)] - capture[static_cast<std::size_t>(i)];
            sum += d * d;
        }
        if (sum < error) {
            error = sum;
            best = offset;
        }
    }
    // From the sum of squares to the RMS over 8192 samples. If no offset could be compared, the
    // starting 1e300 still leaves a huge value here, and the caller's limit fails.
    error = std::sqrt(error / (2 * compared));
    return best;
}

// Passthrough is accepted at first and refused only once playback is paused, so the fallback has
// to happen inside seek and keep both the target position and the paused state.
TEST(StartFallback, RefusedPassthroughAfterAPausedSeekPlaysPcmFromThere)
{
    const auto file = fixture("passthrough/ac3-long.ac3");
    EngineRig rig(FakeSoundOutput::Pace::Stepped);
    rig.engine->setPassthroughAllowed(true);
    rig.open(file);
    ASSERT_TRUE(rig.engine->passthroughActive());
    std::string error;
    ASSERT_TRUE(rig.engine->startPlayback(error)) << error;
    rig.engine->pause();
    ASSERT_TRUE(rig.waitForState(EngineState::Paused));
    // Set after the first start, which must succeed as passthrough; the start made by the seek is
    // then the one refused.
    rig.output->refusePassthrough(true);
    const std::string mark = logMark();
    // 60 s at 48 kHz, 2880000 frames.
    constexpr std::uint64_t target = 60 * 48000;
    ASSERT_TRUE(rig.engine->seek(target, error)) << error;
    EXPECT_FALSE(rig.engine->passthroughActive());
    EXPECT_EQ(rig.engine->positionFrames(), target);
    const auto starts = rig.output->runs();
    // The first passthrough start, the refused one and the PCM start that replaces it. The check
    // also keeps the size() - 2 index below in range.
    ASSERT_GE(starts.size(), 3u);
    // 16 bits marks the IEC 61937 bursts, 64 bits the engine's decoded PCM.
    EXPECT_EQ(starts[starts.size() - 2].format.bitsPerSample, 16);
    EXPECT_FALSE(starts[starts.size() - 2].succeeded);
    EXPECT_EQ(starts.back().format.bitsPerSample, 64);
    EXPECT_TRUE(starts.back().succeeded);
    const auto messages = logMessagesSince(mark, "play");
    EXPECT_NE(std::find(messages.begin(), messages.end(),
                        "The output device refused IEC 61937; audio is decoded and sent as PCM."),
              messages.end());

    // The fallback must not start playing by itself: the new PCM stream is paused like the one it
    // replaced.
    EXPECT_TRUE(rig.waitForState(EngineState::Paused));
    ASSERT_TRUE(rig.engine->startPlayback(error)) << error;  // resumes
    constexpr std::uint64_t wanted = 16384 * stereoFrameBytes;
    // The stepped output is allowed just this many bytes, enough for the comparison below.
    rig.output->allow(wanted);
    ASSERT_TRUE(waitUntil([&] { return rig.output->lastCapture().size() >= wanted; }, 10000ms));
    const std::vector<double> capture = [&] {
        const auto bytes = rig.output->lastCapture();
        std::vector<double> samples(bytes.size() / 8);
        std::memcpy(samples.data(), bytes.data(), samples.size() * 8);
        return samples;
    }();
    // The reference begins 0.1 s before the target, which leaves room to find a capture that
    // starts early as well as late. Its 0.4 s are 19200 frames; the furthest window ends at 4800 +
    // 1536 + 7168 = 13504.
    const auto referenceBytes = ffmpegBytes("-ss 59.9 -i " + shellQuote(file.string()) + " -t 0.4 -c:a pcm_f64le -f f64le");
    std::vector<double> reference(referenceBytes.size() / 8);
    std::memcpy(reference.data(), referenceBytes.data(), reference.size() * 8);
    ASSERT_GT(capture.size(), 2u * 8192);
    double rms = 0.0;
    // Searches offsets 3264 to 6336, one AC-3 frame to either side of the target.
    const std::int64_t offset = bestOffset(reference, capture, 4800, 1536, rms);  // 60 s is 0.1 s in
    EXPECT_LT(rms, 0.02) << "best at " << offset;
    EXPECT_NEAR(static_cast<double>(offset), 4800.0, 1536.0);  // 32 ms
}

}  // namespace
}  // namespace Corvelane
