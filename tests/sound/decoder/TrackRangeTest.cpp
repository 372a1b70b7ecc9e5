/*
 * Checks that a decoder limited to part of a file delivers exactly that part, byte for byte. The
 * fixture decodes the whole file once, and the tests compare what comes out after setTrackRange(),
 * seek() and rewind() with slices of that copy. Refused ranges, a file of unknown length and the
 * interplay with the playback speed are covered too. Positions are in frames of 16 bytes, and a
 * range's end is exclusive.
 */
#include <gtest/gtest.h>

#include "sound/decoder/AudioFileDecoder.h"
#include "tests/sound/decoder/DecoderSupport.h"
#include "tests/support/Fixtures.h"

namespace Corvelane {
namespace {

using namespace CorvelaneTest;

class TrackRange : public ::testing::Test {
protected:
    // Leaves decoder_ at the end of the file, so each test has to set a range or rewind before it
    // can read anything. A failed assertion here makes gtest skip the test body, so continuous_
    // holds all 88200 frames whenever a test runs.
    void SetUp() override
    {
        std::string error;
        ASSERT_TRUE(decoder_.open(fixture("sound/flac16.flac"), error)) << error;
        continuous_ = readAll(decoder_);
        ASSERT_EQ(continuous_.size(), 88200u * 16);
    }
    // Takes frames of the file, not of the track. Nothing checks the bounds: first + count must
    // not exceed 88200.
    std::vector<std::uint8_t> continuousFrames(std::uint64_t first, std::uint64_t count) const
    {
        return {continuous_.begin() + static_cast<std::ptrdiff_t>(first * 16),
                continuous_.begin() + static_cast<std::ptrdiff_t>((first + count) * 16)};
    }

    AudioFileDecoder decoder_;
    std::vector<std::uint8_t> continuous_;
};

TEST_F(TrackRange, FortyFourThousandFramesAreExactly705600Bytes)
{
    std::string error;
    ASSERT_TRUE(decoder_.setTrackRange(20000, 64100, error)) << error;
    // The end frame is not part of the track: 64100 - 20000 = 44100 frames, and 44100 x 16 =
    // 705600 bytes.
    EXPECT_EQ(decoder_.lengthFrames(), 44100u);
    const auto track = readAll(decoder_, 70001);
    EXPECT_EQ(track.size(), 705600u);
    EXPECT_EQ(track, continuousFrames(20000, 44100));
    std::uint8_t byte;
    // At the track's end a read returns 0 just as it would at the file's end, and the empty
    // lastError() tells this from a failure.
    EXPECT_EQ(decoder_.read(&byte, 1), 0u);
    EXPECT_TRUE(decoder_.lastError().empty());
}

TEST_F(TrackRange, SeeksAndRewindsCountFromTheTracksStart)
{
    std::string error;
    ASSERT_TRUE(decoder_.setTrackRange(10000, 30000, error)) << error;
    // Frame 5000 of the track is frame 15000 of the file, which leaves 15000 frames up to the end
    // at 30000.
    ASSERT_TRUE(decoder_.seek(5000, error)) << error;
    EXPECT_EQ(readAll(decoder_), continuousFrames(15000, 15000));
    // Past the track's end is lowered to it: nothing more is delivered.
    ASSERT_TRUE(decoder_.seek(25000, error)) << error;
    EXPECT_TRUE(readAll(decoder_).empty());
    EXPECT_TRUE(decoder_.lastError().empty());
    ASSERT_TRUE(decoder_.rewind(error)) << error;
    EXPECT_EQ(readAll(decoder_), continuousFrames(10000, 20000));
    // A later track of the same file is given in frames of the file.
    ASSERT_TRUE(decoder_.setTrackRange(80000, 0, error)) << error;
    // The new range replaces the old one and is not counted from its start. An end of 0 means the
    // file's end: 88200 - 80000 = 8200.
    EXPECT_EQ(decoder_.lengthFrames(), 8200u);
    EXPECT_EQ(readAll(decoder_), continuousFrames(80000, 8200));
}

struct RangeCase {
    const char* name;
    std::uint64_t start;
    std::uint64_t end;
    const char* message;
};

void PrintTo(const RangeCase& c, std::ostream* out)
{
    *out << c.name;
}

class TrackRangeRefused : public TrackRange, public ::testing::WithParamInterface<RangeCase> {};

// After a refusal the whole file must still play. The rewind is needed because SetUp() read to the
// end, and it must land on frame 0 of the file.
TEST_P(TrackRangeRefused, LeavesTheFileOpenWithoutARange)
{
    std::string error;
    EXPECT_FALSE(decoder_.setTrackRange(GetParam().start, GetParam().end, error));
    EXPECT_EQ(error, GetParam().message);
    ASSERT_TRUE(decoder_.rewind(error)) << error;
    EXPECT_EQ(readAll(decoder_), continuous_);
}

// The last frame is 88199, so a start of 88200 is refused even with the open end 0. 90000 to 95000
// is in order but lies outside the file, hence the other message than for 1000 to 500. The names
// become parts of test names, so they must be unique and alphanumeric.
INSTANTIATE_TEST_SUITE_P(Ranges, TrackRangeRefused,
                         ::testing::Values(RangeCase{"EndBeforeStart", 1000, 500, "The track has no length."},
                                           RangeCase{"StartAtEnd", 88200, 0, "The track starts after the end of the audio file."},
                                           RangeCase{"StartPastEnd", 90000, 95000,
                                                     "The track starts after the end of the audio file."},
                                           RangeCase{"EmptyTrack", 500, 500, "The track has no length."}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(TrackRange, EndBeyondTheFileIsTheFilesEnd)
{
    std::string error;
    ASSERT_TRUE(decoder_.setTrackRange(88000, 1'000'000, error)) << error;
    EXPECT_EQ(decoder_.lengthFrames(), 200u);
    EXPECT_EQ(readAll(decoder_), continuousFrames(88000, 200));
}

// A file whose length nobody knows (0): seeks are taken as given, and a track may run open-ended.
TEST(AudioFileDecoderUnknownLength, SeeksAsGivenAndOpenEndedTracks)
{
    AudioFileDecoder decoder;
    std::string error;
    ASSERT_TRUE(decoder.open(fixture("sound/unknown-length.mkv"), error)) << error;
    EXPECT_EQ(decoder.lengthFrames(), 0u);
    const std::vector<std::uint8_t> all = readAll(decoder);
    ASSERT_EQ(all.size(), 96000u * 16);
    auto frames = [&](std::uint64_t first, std::uint64_t count) {
        return std::vector<std::uint8_t>(all.begin() + static_cast<std::ptrdiff_t>(first * 16),
                                         all.begin() + static_cast<std::ptrdiff_t>((first + count) * 16));
    };

    // 96000 - 60001 = 35999 frames remain.
    ASSERT_TRUE(decoder.seek(60001, error)) << error;
    EXPECT_EQ(readAll(decoder), frames(60001, 35999));
    ASSERT_TRUE(decoder.seek(10'000'000, error)) << error;  // not lowered to anything: nothing left
    EXPECT_TRUE(readAll(decoder).empty());
    EXPECT_TRUE(decoder.lastError().empty()) << decoder.lastError();

    EXPECT_FALSE(decoder.setTrackRange(1000, 500, error));
    EXPECT_EQ(error, "The track has no length.");
    ASSERT_TRUE(decoder.setTrackRange(0, 0, error)) << error;  // open-ended, of length 0
    EXPECT_EQ(decoder.lengthFrames(), 0u);
    EXPECT_EQ(readAll(decoder), all);
    ASSERT_TRUE(decoder.setTrackRange(80000, 0, error)) << error;
    // The length stays 0 because the end is unknown, although 16000 frames follow; 0 here does not
    // mean an empty track.
    EXPECT_EQ(decoder.lengthFrames(), 0u);
    EXPECT_EQ(readAll(decoder), frames(80000, 16000));
    ASSERT_TRUE(decoder.setTrackRange(20000, 64100, error)) << error;
    // With both ends given the length follows from the range alone, even though the file has none.
    EXPECT_EQ(decoder.lengthFrames(), 44100u);
    EXPECT_EQ(readAll(decoder), frames(20000, 44100));
}

}  // namespace
}  // namespace Corvelane

namespace Corvelane {
namespace {

using namespace CorvelaneTest;

// A track range counts the file's frames, before the stretcher: slowed down the track lasts
// twice as long instead of ending halfway, sped up it ends at its own end instead of running on.
TEST(TrackRangeSpeed, TheRangeIsCutBeforeTheStretch)
{
    for (double speed : {0.5, 2.0}) {
        SCOPED_TRACE(speed);
        AudioFileDecoder decoder;
        decoder.setSpeed(speed);
        std::string error;
        ASSERT_TRUE(decoder.open(fixture("sound/flac16.flac"), error)) << error;
        ASSERT_TRUE(decoder.setTrackRange(20000, 64100, error)) << error;
        const double frames = static_cast<double>(readAll(decoder).size() / 16);
        // 44100 frames of the file become 88200 at speed 0.5 and 22050 at 2.0. A cut made after
        // the stretch would give 44100 at most in both cases.
        EXPECT_NEAR(frames, 44100 / speed, 2.0);
    }
}

}  // namespace
}  // namespace Corvelane
