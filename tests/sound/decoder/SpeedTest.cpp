/*
 * Checks that the playback speed sets how long the decoded audio lasts, and that a seek clears the
 * stretcher. decodeAt() sets the speed before it opens the fixture, reads to the end and returns
 * interleaved samples, which the first two tests compare across speeds. The seek test drives two
 * decoders side by side, one of them stretching.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "sound/decoder/AudioFileDecoder.h"
#include "tests/sound/decoder/DecoderSupport.h"
#include "tests/support/Fixtures.h"

namespace Corvelane {
namespace {

using namespace CorvelaneTest;

std::vector<double> decodeAt(double speed, std::uint64_t* channels = nullptr)
{
    AudioFileDecoder decoder;
    decoder.setSpeed(speed);
    std::string error;
    EXPECT_TRUE(decoder.open(fixture("sound/flac16.flac"), error)) << error;
    if (channels)
        *channels = decoder.format().channels;
    std::vector<double> samples = asSamples(readAll(decoder));
    EXPECT_TRUE(decoder.lastError().empty()) << decoder.lastError();
    return samples;
}

}  // namespace

// The decoder's output lasts the stream's length over the speed, its last window included.
TEST(DecoderSpeed, StretchedStreamLastsLengthOverSpeed)
{
    std::uint64_t channels = 0;
    const std::vector<double> normal = decodeAt(1.0, &channels);
    ASSERT_GT(channels, 0u);
    // The samples are interleaved, so dividing by the channel count gives frames; at speed 0.5
    // twice as many must come out, give or take one.
    const double frames = static_cast<double>(normal.size() / channels);
    for (double speed : {0.5, 1.5}) {
        SCOPED_TRACE(speed);
        const std::vector<double> stretched = decodeAt(speed);
        EXPECT_NEAR(static_cast<double>(stretched.size() / channels), frames / speed, 1.0);
    }
}

TEST(DecoderSpeed, NearUnitySpeedIsUnstretched)
{
    EXPECT_EQ(decodeAt(1.0005), decodeAt(1.0));
}

TEST(DecoderSpeed, SeekWhileStretchingStartsAfresh)
{
    AudioFileDecoder plain;
    AudioFileDecoder stretched;
    stretched.setSpeed(1.5);
    std::string error;
    ASSERT_TRUE(plain.open(fixture("sound/flac16.flac"), error)) << error;
    ASSERT_TRUE(stretched.open(fixture("sound/flac16.flac"), error)) << error;
    // Moves the stretcher well into the stream first, so that output left over from before the
    // seek would show in the comparison below.
    readFrames(stretched, 20000);
    ASSERT_TRUE(plain.seek(30000, error)) << error;
    ASSERT_TRUE(stretched.seek(30000, error)) << error;
    // The first output after the seek is the new position's first overlap (661 frames at
    // 44.1 kHz) unchanged.
    EXPECT_EQ(readFrames(stretched, 661), readFrames(plain, 661));
}

}  // namespace Corvelane
