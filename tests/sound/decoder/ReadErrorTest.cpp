#include <gtest/gtest.h>

#include <algorithm>

#include "platform/files/TestSeam.h"
#include "sound/decoder/AudioFileDecoder.h"
#include "tests/sound/decoder/DecoderSupport.h"
#include "tests/support/Fixtures.h"

namespace Corvelane {
namespace {

using namespace CorvelaneTest;

// A copy of a fixture on a "network drive", read through the read-ahead, whose reads fail from
// the middle of the file on.
class NetworkReadError : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override
    {
        platform::seam::setRemoteRoot(dir_.path());
        const auto bytes = readBytes(fixture(std::string("sound/") + GetParam()));
        fileSize_ = bytes.size();
        path_ = dir_ / GetParam();
        writeBytes(path_, bytes.data(), bytes.size());
        reference_ = ffmpegPcm(fixture(std::string("sound/") + GetParam()), 0);
    }
    void TearDown() override { platform::seam::resetFileSeam(); }

    TempDir dir_;
    std::filesystem::path path_;
    std::uint64_t fileSize_ = 0;
    std::vector<std::uint8_t> reference_;
};

// Two failed ReadFile calls: the first only ends the read-ahead's partial read before the
// failing offset, the second is the failure that reaches the demuxer.
TEST_P(NetworkReadError, OneFailureRestartsReadingWhereItStopped)
{
    platform::seam::failReadsFrom(fileSize_ / 2, 2);
    AudioFileDecoder decoder;
    std::string error;
    ASSERT_TRUE(decoder.open(path_, error)) << error;
    const auto all = readAll(decoder);
    EXPECT_TRUE(decoder.lastError().empty()) << decoder.lastError();
    EXPECT_GE(platform::seam::fileCallCounts().createFile, 2u);  // opened again after the failure
    EXPECT_EQ(all.size(), reference_.size());
    EXPECT_EQ(firstDifference(all, reference_), -1);
}

TEST_P(NetworkReadError, ASecondFailureFailsTheBlockWithTheReadError)
{
    platform::seam::failReadsFrom(fileSize_ / 2);
    AudioFileDecoder decoder;
    std::string error;
    ASSERT_TRUE(decoder.open(path_, error)) << error;
    const auto all = readAll(decoder);
    EXPECT_EQ(decoder.lastError(), "The audio file could not be read: Input/output error");
    // What came before the failure is the file's sound, once and in order.
    ASSERT_GT(all.size(), 0u);
    ASSERT_LT(all.size(), reference_.size());
    EXPECT_TRUE(std::equal(all.begin(), all.end(), reference_.begin()));
    std::uint8_t byte;
    EXPECT_EQ(decoder.read(&byte, 1), 0u);

    // Once the share is back, a rewind plays the file again.
    platform::seam::failReadsFrom(std::nullopt);
    ASSERT_TRUE(decoder.rewind(error)) << error;
    EXPECT_EQ(readAll(decoder), reference_);
}

INSTANTIATE_TEST_SUITE_P(Files, NetworkReadError, ::testing::Values("wav-s16.wav", "flac16.flac"),
                         [](const auto& info) { return std::string(info.index == 0 ? "Wav" : "Flac"); });

}  // namespace
}  // namespace Corvelane
