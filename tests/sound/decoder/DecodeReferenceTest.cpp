/*
 * Decodes each sound fixture completely and compares the bytes with what the ffmpeg command line
 * produces for the same stream. Both sides deliver 64-bit floating point samples, so the
 * comparison needs no tolerance. A table supplies the files, and a new format is covered by adding
 * a row with its fixture.
 */
#include <gtest/gtest.h>

#include "sound/decoder/AudioFileDecoder.h"
#include "tests/sound/decoder/DecoderSupport.h"
#include "tests/support/Fixtures.h"

namespace Corvelane {
namespace {

using namespace CorvelaneTest;

struct ReferenceCase {
    const char* name;
    const char* file;
    int streamIndex;  // the decoder's stream index (-1: best)
    int audioIndex;   // the same stream among the file's audio streams, for ffmpeg's -map
};

void PrintTo(const ReferenceCase& c, std::ostream* out)
{
    *out << c.name;
}

class DecodeReference : public ::testing::TestWithParam<ReferenceCase> {};

TEST_P(DecodeReference, EqualsFfmpegBitForBit)
{
    const ReferenceCase c = GetParam();
    const auto path = fixture(std::string("sound/") + c.file);
    AudioFileDecoder decoder;
    // Set before the open, so that the open already works with the chosen stream.
    decoder.setStreamIndex(c.streamIndex);
    std::string error;
    ASSERT_TRUE(decoder.open(path, error)) << error;
    EXPECT_TRUE(error.empty());
    EXPECT_EQ(decoder.format().bitsPerSample, 64);
    // Each sample takes 8 bytes, so a stereo frame takes 16. This matches the pcm_f64le layout of
    // the reference.
    EXPECT_EQ(decoder.format().blockAlign, decoder.format().channels * 8);
    const auto ours = readAll(decoder);
    EXPECT_TRUE(decoder.lastError().empty()) << decoder.lastError();
    EXPECT_EQ(decoder.decodeErrorCount(), 0u);
    const auto reference = ffmpegPcm(path, c.audioIndex);
    // An ffmpeg run that yields nothing stops the test here, before its empty output is used as a
    // reference.
    ASSERT_FALSE(reference.empty());
    // Checked apart from the content, so a failure shows whether the length is off as well as
    // where the bytes first differ.
    EXPECT_EQ(ours.size(), reference.size());
    EXPECT_EQ(firstDifference(ours, reference), -1);
}

// The two-stream file appears twice with explicit indexes, so both of its streams are compared.
// The other rows leave the choice to the decoder and compare with the first audio stream.
const ReferenceCase referenceCases[] = {
    {"WavS16", "wav-s16.wav", -1, 0},        {"WavS24", "wav-s24.wav", -1, 0},
    {"WavS32", "wav-s32.wav", -1, 0},        {"WavF32", "wav-f32.wav", -1, 0},
    {"Flac16", "flac16.flac", -1, 0},        {"Flac24", "flac24.flac", -1, 0},
    {"Alac", "alac.m4a", -1, 0},             {"WavPack", "wavpack.wv", -1, 0},
    {"WavPackHybrid", "wavpack-hybrid.wv", -1, 0}, {"Mp3", "mp3.mp3", -1, 0},
    {"Aac", "aac.m4a", -1, 0},               {"Opus", "opus.opus", -1, 0},
    {"MkvFirstOfTwo", "two-streams.mkv", 0, 0}, {"MkvSecondOfTwo", "two-streams.mkv", 1, 1},
    {"MkvWithVideo", "with-video.mkv", -1, 0}, {"MpegTs", "mpegts.ts", -1, 0},
    {"Ac3Surround", "ac3-51.ac3", -1, 0},    {"Dts", "dts.dts", -1, 0},
    {"Eac3", "eac3.eac3", -1, 0},
};

INSTANTIATE_TEST_SUITE_P(Files, DecodeReference, ::testing::ValuesIn(referenceCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace Corvelane
