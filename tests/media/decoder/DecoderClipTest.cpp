// Whole clips through the decoder: every picture once, in order, at k / frame rate, from 0.
#include "tests/media/decoder/DecoderTestSupport.h"

#include "tests/support/Fixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>

namespace CorvelaneTest {
namespace {

struct ClipCase {
    const char* file;
    int pictures;
    double frameRate;
    double tolerance;  // Matroska stores milliseconds
    // 1 for hevc10.mkv and av1-10.mkv, 0 in the other rows.
    int sampleFormat;
    // Degrees clockwise, so a quarter turn the other way counts as 360 - 90 = 270.
    int rotation;
    bool indexed;      // the lossless H.264 clips whose luma tells the picture
    const char* description;
};

void PrintTo(const ClipCase& c, std::ostream* out)
{
    *out << c.file;
}

class DecoderClip : public ::testing::TestWithParam<ClipCase> {};

TEST_P(DecoderClip, EveryPictureOnceAtItsTimeFromZero)
{
    const ClipCase& clip = GetParam();
    auto decoder = openDecoder(decoderClip(clip.file));
    // Rate and description are read before start(), so opening the file alone must settle them.
    EXPECT_NEAR(decoder->frameRate(), clip.frameRate, 1e-9);
    EXPECT_EQ(decoder->description(), clip.description);
    decoder->start();
    const std::vector<Picture> pictures = pullAll(*decoder);
    EXPECT_EQ(decoder->errorText(), "");
    // Stops the test on a wrong count, since the loop indexes pictures up to the expected number.
    ASSERT_EQ(static_cast<int>(pictures.size()), clip.pictures);
    for (int k = 0; k < clip.pictures; ++k) {
        const auto& picture = *pictures[k];
        // Picture 30 at 25 pictures a second belongs at 30 / 25 = 1.2 s, whatever time the file's
        // own stamps begin with.
        EXPECT_NEAR(picture.time, k / clip.frameRate, clip.tolerance) << "picture " << k;
        if (k > 0) {
            EXPECT_GT(picture.time, pictures[k - 1]->time) << "picture " << k;
        }
        EXPECT_EQ(picture.sampleFormat, clip.sampleFormat);
        EXPECT_EQ(picture.rotation, clip.rotation);
        if (clip.indexed) {
            // The time check alone would pass if a wrong picture came out with the right time; the
            // index read from the luma catches that.
            EXPECT_EQ(clipIndex(picture), k) << "picture " << k;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Clips, DecoderClip,
    ::testing::Values(ClipCase{"h264.mp4", 100, 25, 1e-6, 0, 0, true, "h264"},
                      ClipCase{"h264-bframes.mp4", 100, 25, 1e-6, 0, 0, true, "h264"},
                      ClipCase{"start.ts", 75, 25, 1e-6, 0, 0, true, "h264"},
                      ClipCase{"offset.mkv", 75, 25, 1e-3, 0, 0, true, "h264"},
                      // The display matrix turns 90 degrees counter-clockwise: 270 clockwise.
                      ClipCase{"rotate90.mp4", 100, 25, 1e-6, 0, 270, true, "h264"},
                      ClipCase{"rotate270.mp4", 100, 25, 1e-6, 0, 90, true, "h264"},
                      ClipCase{"hevc10.mkv", 50, 25, 1e-3, 1, 0, false, "hevc"},
                      ClipCase{"av1.mkv", 50, 25, 1e-3, 0, 0, false, "dav1d (libdav1d)"},
                      ClipCase{"av1-10.mkv", 50, 25, 1e-3, 1, 0, false, "dav1d (libdav1d)"},
                      ClipCase{"av1-gray.mkv", 25, 25, 1e-3, 0, 0, false, "dav1d (libdav1d)"},
                      ClipCase{"av1-444.mkv", 25, 25, 1e-3, 0, 0, false, "dav1d (libdav1d)"},
                      ClipCase{"av1.ivf", 50, 25, 1e-6, 0, 0, false, "dav1d (libdav1d)"},
                      ClipCase{"av1-bare.mkv", 50, 25, 1e-3, 0, 0, false, "dav1d (libdav1d)"}));

TEST(DecoderClip, DurationAndSizesOfTheFile)
{
    auto decoder = openDecoder(decoderClip("h264.mp4"));
    // 100 pictures at 25 a second last 4 s. The leeway is slightly more than one picture, 0.04 s.
    EXPECT_NEAR(decoder->duration(), 4.0, 0.05);
    decoder->start();
    Picture first = waitFront(*decoder);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->width, 160);
    EXPECT_EQ(first->height, 120);
    EXPECT_EQ(first->lumaStride, 160);
    // Chroma has half the width, but Cb and Cr alternate in one plane: 2 * 80 = 160 bytes, the
    // same as luma.
    EXPECT_EQ(first->chromaStride, 160);
    EXPECT_DOUBLE_EQ(first->sampleAspect, 1.0);
    EXPECT_EQ(first->matrix, 0);  // untagged and under 720 rows: BT.601
}

TEST(DecoderClip, FrameRateOfTheStreamWithinReason)
{
    // The tolerance is tight enough to reject a rate rounded to 23.976, which is off by about
    // 0.00002.
    EXPECT_NEAR(openDecoder(decoderClip("rate23976.mp4"))->frameRate(), 24000.0 / 1001, 1e-9);
    // Must be exactly 25, the value used in place of a stream rate that is not plausible.
    EXPECT_EQ(openDecoder(decoderClip("rate1000.mp4"))->frameRate(), 25.0);
}

TEST(DecoderClip, GreyAv1HasNeutralChroma)
{
    auto decoder = openDecoder(decoderClip("av1-gray.mkv"));
    decoder->start();
    Picture first = waitFront(*decoder);
    ASSERT_TRUE(first);
    // Grey AV1 carries no chroma planes, so the decoder has to fill them. 128 is the middle of the
    // 8-bit range and means no colour; zeros would tint the picture green.
    for (std::uint8_t sample : first->chroma)
        ASSERT_EQ(sample, 128);
}

TEST(DecoderClip, MonowhitePicturesKeepWhiteAndBlack)
{
    auto decoder = openDecoder(decoderClip("monowhite.nut"));
    decoder->start();
    Picture first = waitFront(*decoder);
    ASSERT_TRUE(first);
    // Checked first because the loop reads column 31.
    ASSERT_EQ(first->width, 32);
    for (int y = 0; y < first->height; ++y) {
        const std::uint8_t* row = first->luma.data() + std::size_t(y) * first->lumaStride;
        // In this format a 0 bit is white and a 1 bit black. Reading the bits the usual way round
        // would swap the two columns.
        ASSERT_EQ(row[0], 255) << y;
        ASSERT_EQ(row[31], 0) << y;
    }
}

// A display matrix whose rotation is no number (all four scale entries zero) counts as no
// rotation: the clip is rotate90.mp4 with the track header's matrix zeroed at test time.
TEST(DecoderClip, DisplayMatrixWithoutAnAngleIsRotationZero)
{
    std::ifstream in(decoderClip("rotate90.mp4"), std::ios::binary);
    // The extra parentheses keep the compiler from taking this line for a function declaration.
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The offset found is that of the box type, so the version byte follows 4 bytes later. Version
    // 1 stores two times and the duration in 64 bits, 3 * 4 = 12 bytes more, hence 52 instead of
    // 40 up to the matrix.
    const std::size_t box = bytes.find("tkhd");
    ASSERT_NE(box, std::string::npos);
    // Version, flags, times, track, duration and the fields up to the matrix.
    const std::size_t matrix = box + 4 + (bytes[box + 4] == 1 ? 52 : 40);
    // The matrix has nine entries of 4 bytes.
    ASSERT_LE(matrix + 36, bytes.size());
    std::memset(&bytes[matrix], 0, 4 * 5);  // a, b, u, c, d
    TempDir dir;
    // The stream is a temporary that dies at the end of this statement, so the file is flushed and
    // closed before the decoder opens it.
    std::ofstream(dir / "zero-matrix.mp4", std::ios::binary) << bytes;

    auto decoder = openDecoder(dir / "zero-matrix.mp4");
    decoder->start();
    Picture first = waitFront(*decoder);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->rotation, 0);
}

}  // namespace
}  // namespace CorvelaneTest
