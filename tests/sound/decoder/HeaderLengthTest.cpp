// Lengths that headers declare beyond what the file can hold (a FLAC total, an MP3 frame count)
// are unknown lengths: the stream still plays and seeks by its own time stamps, and the probe
// shows no duration.
#include <gtest/gtest.h>

#include "media/probe/Probe.h"
#include "sound/decoder/AudioFileDecoder.h"
#include "tests/sound/decoder/DecoderSupport.h"
#include "tests/support/Fixtures.h"

namespace Corvelane {
namespace {

using namespace CorvelaneTest;

// The FLAC total of samples: the low 36 bits of the 64-bit field at offset 18 (STREAMINFO).
void flacTotalBeyondTheFile(std::vector<std::uint8_t>& bytes)
{
    bytes[21] |= 0x0F;
    for (std::size_t i = 22; i < 26; ++i)
        bytes[i] = 0xFF;
}

// The frame count of the MP3 "Info" (or "Xing") header, after its id and flags.
void mp3FrameCountBeyondTheFile(std::vector<std::uint8_t>& bytes)
{
    const std::string text(bytes.begin(), bytes.begin() + 4096);
    std::size_t at = text.find("Info");
    if (at == std::string::npos)
        at = text.find("Xing");
    ASSERT_NE(at, std::string::npos);
    ASSERT_TRUE(bytes[at + 7] & 1) << "the header carries no frame count";
    for (std::size_t i = at + 8; i < at + 12; ++i)
        bytes[i] = 0xFF;
}

struct HeaderCase {
    const char* name;
    const char* file;
    void (*damage)(std::vector<std::uint8_t>&);
};

void PrintTo(const HeaderCase& c, std::ostream* out)
{
    *out << c.name;
}

class HeaderLength : public ::testing::TestWithParam<HeaderCase> {};

TEST_P(HeaderLength, BeyondTheFileIsUnknown)
{
    const HeaderCase& c = GetParam();
    TempDir dir;
    std::vector<std::uint8_t> bytes = readBytes(fixture(c.file));
    c.damage(bytes);
    const std::filesystem::path path = dir / std::filesystem::path(c.file).filename().string();
    writeBytes(path, bytes.data(), bytes.size());

    EXPECT_EQ(CorvelaneVideo::probeMedia(path, false).duration, 0.0);
    AudioFileDecoder decoder;
    std::string error;
    ASSERT_TRUE(decoder.open(path, error)) << error;
    EXPECT_EQ(decoder.lengthFrames(), 0u);
    const std::uint64_t frameBytes = decoder.format().blockAlign;
    const std::uint64_t whole = readAll(decoder).size() / frameBytes;
    EXPECT_TRUE(decoder.lastError().empty()) << decoder.lastError();
    EXPECT_NEAR(static_cast<double>(whole), 88200.0, 3000.0);  // the fixtures last 2 s at 44.1 kHz
    // A seek into the stream delivers the rest of it.
    ASSERT_TRUE(decoder.seek(44100, error)) << error;
    EXPECT_NEAR(static_cast<double>(readAll(decoder).size() / frameBytes), static_cast<double>(whole - 44100), 3000.0);

    // The undamaged file keeps its length.
    EXPECT_GT(CorvelaneVideo::probeMedia(fixture(c.file), false).duration, 1.9);
    ASSERT_TRUE(decoder.open(fixture(c.file), error)) << error;
    EXPECT_NEAR(static_cast<double>(decoder.lengthFrames()), 88200.0, 3000.0);
}

INSTANTIATE_TEST_SUITE_P(Headers, HeaderLength,
                         ::testing::Values(HeaderCase{"flac_total", "sound/flac16.flac", flacTotalBeyondTheFile},
                                           HeaderCase{"mp3_frame_count", "sound/mp3.mp3", mp3FrameCountBeyondTheFile}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace Corvelane
