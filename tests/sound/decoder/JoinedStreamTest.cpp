// Streams whose channel layout changes mid-file (two encodes joined without re-encoding) play
// to their end in the format the decoder opened with.
#include <gtest/gtest.h>

#include <cmath>

#include "sound/decoder/AudioFileDecoder.h"
#include "tests/sound/decoder/DecoderSupport.h"
#include "tests/support/Fixtures.h"

namespace Corvelane {
namespace {

using namespace CorvelaneTest;

struct JoinedCase {
    const char* name;
    const char* file;
    double seconds;  // both stretches together
};

void PrintTo(const JoinedCase& c, std::ostream* out)
{
    *out << c.name;
}

// Root mean square of CHANNEL over the frames [FIRST, LAST).
double channelLevel(const std::vector<double>& samples, std::size_t channels, std::size_t channel, std::size_t first,
                    std::size_t last)
{
    double sum = 0.0;
    for (std::size_t frame = first; frame < last; ++frame)
        sum += samples[frame * channels + channel] * samples[frame * channels + channel];
    return std::sqrt(sum / static_cast<double>(last - first));
}

// The amplitude of the tone of HZ in CHANNEL over the frames [FIRST, LAST).
double toneLevel(const std::vector<double>& samples, std::size_t channels, std::size_t channel, std::size_t first,
                 std::size_t last, double hz, double rate)
{
    double sine = 0.0;
    double cosine = 0.0;
    for (std::size_t frame = first; frame < last; ++frame) {
        const double phase = 2.0 * M_PI * hz * static_cast<double>(frame) / rate;
        sine += samples[frame * channels + channel] * std::sin(phase);
        cosine += samples[frame * channels + channel] * std::cos(phase);
    }
    return 2.0 * std::hypot(sine, cosine) / static_cast<double>(last - first);
}

class JoinedStream : public ::testing::TestWithParam<JoinedCase> {};

TEST_P(JoinedStream, PlaysToTheEndInTheOpeningFormat)
{
    const JoinedCase& c = GetParam();
    AudioFileDecoder decoder;
    std::string error;
    ASSERT_TRUE(decoder.open(fixture(c.file), error)) << error;
    const std::size_t channels = decoder.format().channels;
    const std::uint32_t rate = decoder.format().sampleRate;
    ASSERT_EQ(rate, 48000u);
    const std::vector<double> samples = asSamples(readAll(decoder));
    EXPECT_TRUE(decoder.lastError().empty()) << decoder.lastError();
    EXPECT_EQ(decoder.format().channels, channels);
    const std::size_t frames = samples.size() / channels;
    EXPECT_NEAR(static_cast<double>(frames) / rate, c.seconds, 0.15);
    ASSERT_GT(frames, rate);
    // Both stretches sound in the front channels: the last stretch is mixed into the opening
    // layout, not lost or left to noise.
    const std::size_t stretch = rate / 2;
    for (std::size_t channel = 0; channel < std::min<std::size_t>(channels, 2); ++channel) {
        EXPECT_GT(channelLevel(samples, channels, channel, rate / 10, rate / 10 + stretch), 0.1) << channel;
        EXPECT_GT(channelLevel(samples, channels, channel, frames - rate / 10 - stretch, frames - rate / 10), 0.1)
            << channel;
        EXPECT_LT(channelLevel(samples, channels, channel, 0, frames), 1.0) << channel;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, JoinedStream,
    ::testing::Values(JoinedCase{"mp3_stereo_then_mono", "sound/joined-mono.mp3", 3.0},
                      JoinedCase{"aac_ts_stereo_then_mono", "sound/joined-mono-aac.ts", 3.0},
                      JoinedCase{"ac3_ts_stereo_then_mono", "sound/joined-mono-ac3.ts", 3.0},
                      JoinedCase{"aac_ts_surround_then_stereo", "sound/joined-51-stereo-aac.ts", 2.0}),
    [](const auto& info) { return std::string(info.param.name); });

// 1 s of mono (550 Hz), then 1 s of stereo (440 Hz left, 660 Hz right): the stereo stretch is
// mixed down into the opening mono, its right channel included.
TEST(JoinedStreamMoreChannels, AreMixedIntoTheOpeningLayout)
{
    AudioFileDecoder decoder;
    std::string error;
    ASSERT_TRUE(decoder.open(fixture("sound/joined-stereo.mp3"), error)) << error;
    ASSERT_EQ(decoder.format().channels, 1);
    const std::vector<double> samples = asSamples(readAll(decoder));
    EXPECT_TRUE(decoder.lastError().empty()) << decoder.lastError();
    const double rate = decoder.format().sampleRate;
    EXPECT_NEAR(static_cast<double>(samples.size()) / rate, 2.0, 0.15);
    const auto at = [&](double seconds) { return static_cast<std::size_t>(seconds * rate); };
    EXPECT_GT(toneLevel(samples, 1, 0, at(0.2), at(0.8), 550.0, rate), 0.3);
    EXPECT_GT(toneLevel(samples, 1, 0, at(1.3), at(1.8), 440.0, rate), 0.1);
    EXPECT_GT(toneLevel(samples, 1, 0, at(1.3), at(1.8), 660.0, rate), 0.1);
}

}  // namespace
}  // namespace Corvelane
