/*
 * Checks the conversion of decoded pictures into four-byte pixels stored blue, green, red, alpha.
 * Small synthetic frames go through frameToRgb, and the helpers read single pixels back or measure
 * which rows and columns are not black, so a white source shows where the picture landed between
 * its bars. The tone mapper is tested alone, with signals inside and outside 0 to 1, and then
 * through whole PQ and HLG frames.
 */
#include "media/export/FrameToRgb.h"
#include "media/export/ToneMapper.h"

#include "tests/support/TestFrames.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace CorvelaneVideo;
using CorvelaneTest::Ycc;

namespace {

struct Rgb {
    int r, g, b;
};

// Turns bytes stored blue first into red, green, blue; with width 4, pixel (1, 1) starts at byte
// (1 * 4 + 1) * 4 = 20. Each read also checks that the fourth byte is 255, so the black bars must
// be opaque too.
Rgb pixelAt(const std::vector<std::uint8_t>& pixels, int width, int x, int y)
{
    const std::size_t at = (static_cast<std::size_t>(y) * width + x) * 4;
    EXPECT_EQ(pixels[at + 3], 255);
    return {pixels[at + 2], pixels[at + 1], pixels[at]};
}

Rgb convertUniform(const VideoFrame& frame)
{
    std::vector<std::uint8_t> pixels;
    EXPECT_TRUE(frameToRgb(frame, 4, 4, pixels));
    return pixelAt(pixels, 4, 1, 1);
}

bool isBlack(const Rgb& c) { return c.r == 0 && c.g == 0 && c.b == 0; }

// The rows [first, last) of the output that hold picture, judged by a white frame.
std::pair<int, int> pictureRows(const std::vector<std::uint8_t>& pixels, int width, int height, int column)
{
    // Stays -1 if the column is black throughout, so a lost picture gives {-1, -1}. Only the outer
    // ends are recorded, which is why the source must hold no black itself.
    int first = -1, last = -1;
    for (int y = 0; y < height; ++y) {
        if (!isBlack(pixelAt(pixels, width, column, y))) {
            if (first < 0)
                first = y;
            last = y + 1;
        }
    }
    return {first, last};
}

std::pair<int, int> pictureColumns(const std::vector<std::uint8_t>& pixels, int width, int row)
{
    int first = -1, last = -1;
    for (int x = 0; x < width; ++x) {
        if (!isBlack(pixelAt(pixels, width, x, row))) {
            if (first < 0)
                first = x;
            last = x + 1;
        }
    }
    return {first, last};
}

const Ycc white8{235, 128, 128};

TEST(FrameToRgb, WidePictureFillsAMatchingSizeAndIsLetterboxedInASquare)
{
    const VideoFrame frame = CorvelaneTest::uniformFrame(1920, 1080, white8);
    std::vector<std::uint8_t> pixels;
    ASSERT_TRUE(frameToRgb(frame, 240, 135, pixels));
    ASSERT_EQ(pixels.size(), 240u * 135u * 4u);
    EXPECT_EQ(pictureRows(pixels, 240, 135, 0), std::make_pair(0, 135));
    EXPECT_EQ(pictureColumns(pixels, 240, 0), std::make_pair(0, 240));

    ASSERT_TRUE(frameToRgb(frame, 240, 240, pixels));
    // The width limits the size: 240 * 1080 / 1920 = 135 rows. The 105 spare rows split into 52
    // above and 53 below.
    EXPECT_EQ(pictureRows(pixels, 240, 240, 120), std::make_pair(52, 52 + 135));
}

TEST(FrameToRgb, QuarterTurnExchangesTheSidesAndHalfTurnDoesNot)
{
    const VideoFrame upright = CorvelaneTest::uniformFrame(1080, 1920, white8);
    std::vector<std::uint8_t> pixels;
    // -90 and 450 are the same turns as 270 and 90. Each makes 1080 x 1920 into 1920 x 1080, which
    // fills 320 x 180 without bars.
    for (int rotation : {90, 270, -90, 450}) {
        VideoFrame frame = upright;
        frame.rotation = rotation;
        ASSERT_TRUE(frameToRgb(frame, 320, 180, pixels));
        EXPECT_EQ(pictureColumns(pixels, 320, 90), std::make_pair(0, 320)) << rotation;
    }
    VideoFrame frame = upright;
    frame.rotation = 180;
    ASSERT_TRUE(frameToRgb(frame, 320, 180, pixels));
    // Still portrait: 180 * 1080 / 1920 = 101.25 gives 101 columns, and (320 - 101) / 2 = 109.5
    // gives a left edge of 109, so the picture ends before 210.
    EXPECT_EQ(pictureColumns(pixels, 320, 90), std::make_pair(109, 210));
}

struct Turn {
    int rotation;
    int corner[4];  // which source quadrant lands top-left, top-right, bottom-left, bottom-right
};

class FrameToRgbTurns : public ::testing::TestWithParam<Turn> {};

TEST_P(FrameToRgbTurns, RotatesClockwiseAsTheStreamAsks)
{
    // Quadrant i holds luma 16 + 50 i, so the red channel names it.
    const Ycc quadrants[4] = {{16, 128, 128}, {66, 128, 128}, {116, 128, 128}, {166, 128, 128}};
    VideoFrame frame = CorvelaneTest::quadrantFrame(64, 64, quadrants);
    frame.rotation = GetParam().rotation;
    std::vector<std::uint8_t> pixels;
    ASSERT_TRUE(frameToRgb(frame, 64, 64, pixels));
    const int probe[4][2] = {{8, 8}, {56, 8}, {8, 56}, {56, 56}};
    for (int i = 0; i < 4; ++i) {
        // Limited range spans 219 codes above 16, so quadrant 1 gives 50 / 219 * 255 = 58.2, thus
        // 58; quadrants 2 and 3 give 116 and 175. Neutral chroma keeps red equal to the scaled
        // luma.
        const int expected = static_cast<int>((50.0 * GetParam().corner[i]) / 219.0 * 255.0 + 0.5);
        EXPECT_EQ(pixelAt(pixels, 64, probe[i][0], probe[i][1]).r, expected)
            << "rotation " << GetParam().rotation << " corner " << i;
    }
}

// Turns outside 0 to 359 must match their equivalents inside it, and 45, not a quarter turn, is
// expected to leave the picture upright.
INSTANTIATE_TEST_SUITE_P(Table, FrameToRgbTurns,
                         ::testing::Values(Turn{0, {0, 1, 2, 3}}, Turn{90, {2, 0, 3, 1}},
                                           Turn{180, {3, 2, 1, 0}}, Turn{270, {1, 3, 0, 2}},
                                           Turn{-90, {1, 3, 0, 2}}, Turn{-270, {2, 0, 3, 1}},
                                           Turn{450, {2, 0, 3, 1}}, Turn{45, {0, 1, 2, 3}}));

TEST(FrameToRgb, LimitedAndFullRangeEnds)
{
    EXPECT_TRUE(isBlack(convertUniform(CorvelaneTest::uniformFrame(4, 4, {16, 128, 128}))));
    const Rgb white = convertUniform(CorvelaneTest::uniformFrame(4, 4, {235, 128, 128}));
    EXPECT_EQ(white.r + white.g + white.b, 3 * 255);
    VideoFrame full = CorvelaneTest::uniformFrame(4, 4, {255, 128, 128});
    full.fullRange = true;
    const Rgb fullWhite = convertUniform(full);
    EXPECT_EQ(fullWhite.r + fullWhite.g + fullWhite.b, 3 * 255);
}

TEST(FrameToRgb, SixteenBitSamplesReadTheirUpperByte)
{
    // The 10-bit code 1023 is stored shifted left by 6 as 0xFFC0, low byte first. Taking the low
    // byte by mistake would give 0xC0 instead of full white.
    VideoFrame frame = CorvelaneTest::uniformFrame(4, 4, {1023, 512, 512}, true);
    frame.fullRange = true;
    EXPECT_EQ(frame.luma[1], 0xFF);
    EXPECT_EQ(frame.luma[0], 0xC0);
    const Rgb c = convertUniform(frame);
    EXPECT_EQ(c.r, 255);
    EXPECT_EQ(c.g, 255);
    EXPECT_EQ(c.b, 255);
}

TEST(FrameToRgb, SeventyFivePercentBarsForEachMatrix)
{
    struct Matrix {
        int matrix;
        double kr, kb;
    };
    // Matrix 7 is paired with the BT.709 weights: a value that names no matrix must fall back to
    // BT.709.
    const Matrix matrices[] = {{0, 0.299, 0.114}, {1, 0.2126, 0.0722}, {2, 0.2627, 0.0593},
                               {7, 0.2126, 0.0722}};
    const double bars[7][3] = {{1, 1, 1}, {1, 1, 0}, {0, 1, 1}, {0, 1, 0},
                               {1, 0, 1}, {1, 0, 0}, {0, 0, 1}};
    for (const Matrix& m : matrices) {
        for (const auto& bar : bars) {
            VideoFrame frame = CorvelaneTest::uniformFrame(
                4, 4, CorvelaneTest::limitedYcc(0.75 * bar[0], 0.75 * bar[1], 0.75 * bar[2], m.kr, m.kb));
            frame.matrix = m.matrix;
            const Rgb c = convertUniform(frame);
            // 0.75 * 255 = 191.25, so a lit channel is 191 and a dark one 0; the tolerance of 1
            // absorbs the rounding of luma and chroma to whole codes.
            EXPECT_NEAR(c.r, 191 * bar[0], 1) << "matrix " << m.matrix;
            EXPECT_NEAR(c.g, 191 * bar[1], 1) << "matrix " << m.matrix;
            EXPECT_NEAR(c.b, 191 * bar[2], 1) << "matrix " << m.matrix;
        }
    }
}

TEST(FrameToRgb, NonPositiveOrNonFiniteSampleAspectCountsAsOne)
{
    // An aspect of 1 keeps 200 x 100 at 100 rows in the square output, hence 50 black rows above
    // and below. NaN needs its own care, because a test such as aspect <= 0 is false for it.
    for (double aspect : {0.0, -1.0, std::numeric_limits<double>::quiet_NaN(),
                          std::numeric_limits<double>::infinity()}) {
        VideoFrame frame = CorvelaneTest::uniformFrame(200, 100, white8);
        frame.sampleAspect = aspect;
        std::vector<std::uint8_t> pixels;
        ASSERT_TRUE(frameToRgb(frame, 200, 200, pixels));
        EXPECT_EQ(pictureRows(pixels, 200, 200, 100), std::make_pair(50, 150)) << aspect;
    }
}

TEST(FrameToRgb, RefusesEmptyOrShortInputAndLeavesPixelsAlone)
{
    const VideoFrame good = CorvelaneTest::uniformFrame(16, 9, white8);
    std::vector<VideoFrame> bad(8, good);
    bad[0].width = 0;
    bad[1].height = -1;
    bad[2].luma.clear();
    bad[3].chroma.clear();
    bad[4].luma.pop_back();                   // one byte short of height * stride
    bad[5].chroma.resize(bad[5].chroma.size() - 1);
    bad[6].lumaStride = 15;                   // stride shorter than a row
    bad[7].chromaStride = 14;
    for (std::size_t i = 0; i < bad.size(); ++i) {
        // The old contents act as a marker: input must be checked before the output vector is
        // resized or written.
        std::vector<std::uint8_t> pixels = {1, 2, 3};
        EXPECT_FALSE(frameToRgb(bad[i], 8, 8, pixels)) << i;
        EXPECT_EQ(pixels, (std::vector<std::uint8_t>{1, 2, 3})) << i;
    }
    std::vector<std::uint8_t> pixels = {1, 2, 3};
    EXPECT_FALSE(frameToRgb(good, 0, 8, pixels));
    EXPECT_FALSE(frameToRgb(good, 8, -2, pixels));
    EXPECT_EQ(pixels.size(), 3u);
    EXPECT_TRUE(frameToRgb(good, 1, 1, pixels));
    EXPECT_EQ(pixels.size(), 4u);
}

TEST(FrameToRgb, WiderStridesAreHonoured)
{
    VideoFrame frame = CorvelaneTest::uniformFrame(16, 8, white8);
    // Re-lay the planes with 8 bytes of padding per row; the padding is black.
    VideoFrame padded = frame;
    padded.lumaStride = 24;
    padded.chromaStride = 24;
    // Neutral chroma fills the whole plane, so only the luma rows need copying. With strides
    // ignored, row 4 would start at byte 64 instead of 96, in the padding of row 2, and its first
    // 8 columns would come out black.
    padded.luma.assign(24 * 8, 16);
    padded.chroma.assign(24 * 4, 128);
    for (int y = 0; y < 8; ++y)
        std::copy_n(&frame.luma[y * 16], 16, &padded.luma[y * 24]);
    std::vector<std::uint8_t> pixels;
    ASSERT_TRUE(frameToRgb(padded, 16, 8, pixels));
    EXPECT_EQ(pictureColumns(pixels, 16, 4), std::make_pair(0, 16));
}

TEST(ToneMapper, PqAndHlgGreysAndEnds)
{
    std::uint8_t out[3];
    ToneMapper pq(VideoFrame::TransferPq, 1.6);
    pq.mapPixel(0, 0, 0, out);
    EXPECT_EQ(out[0] + out[1] + out[2], 0);
    pq.mapPixel(1, 1, 1, out);
    EXPECT_EQ(out[0] + out[1] + out[2], 3 * 255);
    // The PQ signal 0.58 and the HLG signal 0.75 below are expected to meet at the same grey, 241.
    pq.mapPixel(0.58, 0.58, 0.58, out);
    EXPECT_EQ(out[0], 241);
    EXPECT_EQ(out[1], 241);
    EXPECT_EQ(out[2], 241);

    ToneMapper hlg(VideoFrame::TransferHlg, 1.6);
    hlg.mapPixel(0.75, 0.75, 0.75, out);
    EXPECT_EQ(out[0], 241);
    EXPECT_EQ(out[1], 241);
    EXPECT_EQ(out[2], 241);
    hlg.mapPixel(0, 0, 0, out);
    EXPECT_EQ(out[0] + out[1] + out[2], 0);
}

TEST(ToneMapper, OutOfRangeAndNanSignalsAreClamped)
{
    std::uint8_t out[3];
    std::uint8_t top[3];
    ToneMapper pq(VideoFrame::TransferPq, 1.6);
    pq.mapPixel(7, 2, 1.5, out);
    pq.mapPixel(1, 1, 1, top);
    EXPECT_EQ(out[0], top[0]);
    // NaN compares false with every number, so a clamp built from comparisons can let it through;
    // here it must end as 0, like the negative signal.
    pq.mapPixel(std::numeric_limits<double>::quiet_NaN(), -3, 0, out);
    EXPECT_EQ(out[0] + out[1] + out[2], 0);
}

TEST(ToneMapper, BrightSaturatedColoursFadeTowardsWhite)
{
    std::uint8_t out[3];
    ToneMapper pq(VideoFrame::TransferPq, 1.6);
    pq.mapPixel(0.9, 0.2, 0.2, out);
    EXPECT_GT(out[0], 250);
    EXPECT_GT(out[1], 60);  // without the highlight fade green and blue would stay near 0
    EXPECT_EQ(out[1], out[2]);
}

TEST(FrameToRgb, PqAndHlgFramesAreToneMapped)
{
    // 16 + 219 * 0.58 = 143.02 is stored as 143, which reads back as 127 / 219 = 0.5799. That
    // rounding is why red may miss 241 by 1, while neutral chroma still makes the three channels
    // exactly equal.
    const int y = static_cast<int>(std::lround(16 + 219 * 0.58));
    VideoFrame pq = CorvelaneTest::uniformFrame(4, 4, {y, 128, 128});
    pq.transfer = VideoFrame::TransferPq;
    pq.matrix = VideoFrame::MatrixBt2020;
    const Rgb c = convertUniform(pq);
    EXPECT_NEAR(c.r, 241, 1);
    EXPECT_EQ(c.r, c.g);
    EXPECT_EQ(c.g, c.b);
    VideoFrame hlg = CorvelaneTest::uniformFrame(4, 4, {static_cast<int>(std::lround(16 + 219 * 0.75)), 128, 128});
    hlg.transfer = VideoFrame::TransferHlg;
    EXPECT_NEAR(convertUniform(hlg).g, 241, 1);
}

}  // namespace
