/*
 * Checks the conversion of decoded FFmpeg frames into a VideoFrame record: a luma plane plus
 * interleaved Cb and Cr at half size in both directions, in 8 bits or in 16 bits with samples
 * aligned to the top bit. makePicture fills a frame from a function of component, x and y,
 * convertOrFail converts it, and recordSample reads the result back for comparison with that
 * function. The direct and general paths average chroma differently, so each has its own expected
 * rule. Colour tags come from a separate call, applyColourTags, made after the conversion where a
 * test needs them.
 */
#include "media/picture/FrameConversion.h"

#include "tests/media/picture/PictureBuilder.h"

#include <gtest/gtest.h>

#include <cstring>

extern "C" {
#include <libavutil/pixdesc.h>
}

namespace {

using CorvelaneTest::bottomUp;
using CorvelaneTest::convertOrFail;
using CorvelaneTest::expectSameRecord;
using CorvelaneTest::FramePtr;
using CorvelaneTest::makePicture;
using CorvelaneTest::noise;
using CorvelaneTest::recordSample;
using CorvelaneTest::rowsReversed;
using CorvelaneTest::SampleFunction;
using CorvelaneVideo::VideoFrame;

// Gives the same value at every position. Components 0, 1 and 2 take the three arguments, as Y,
// Cb, Cr or as R, G, B depending on the format; any further component, such as alpha, gets 255.
SampleFunction constant(std::uint32_t y, std::uint32_t cb, std::uint32_t cr)
{
    return [=](int c, int, int) { return c == 0 ? y : c == 1 ? cb : c == 2 ? cr : 255u; };
}

// ---- direct path -----------------------------------------------------------------------------

TEST(DirectConversion, OddSizedYuv420pKeepsEverySampleAndTheLastChroma)
{
    const SampleFunction value = noise(8);
    // The odd sides leave half a block at the right and bottom. Chroma rounds up to 961 x 541, and
    // 961 pairs of one-byte Cb and Cr make the stride 1922.
    FramePtr frame = makePicture(AV_PIX_FMT_YUV420P, 1921, 1081, value);
    const VideoFrame record = convertOrFail(*frame);
    EXPECT_EQ(record.sampleFormat, VideoFrame::Samples8Bit);
    EXPECT_EQ(record.lumaStride, 1921);
    EXPECT_EQ(record.luma.size(), 1921u * 1081u);
    EXPECT_EQ(record.chromaStride, 1922);
    EXPECT_EQ(record.chroma.size(), 1922u * 541u);
    for (int y = 0; y < 1081; ++y)
        for (int x = 0; x < 1921; ++x)
            ASSERT_EQ(recordSample(record, false, y, x), value(0, x, y)) << x << "," << y;
    for (int y = 0; y < 541; ++y)
        for (int x = 0; x < 961; ++x) {
            ASSERT_EQ(recordSample(record, true, y, 2 * x), value(1, x, y)) << x << "," << y;
            ASSERT_EQ(recordSample(record, true, y, 2 * x + 1), value(2, x, y)) << x << "," << y;
        }
}

// Every planar layout against the rule written out plainly: each output pair is the rounded mean
// of the chroma under its 2 x 2 luma block, edges clamped, samples aligned to the top bit.
class PlanarOracle : public ::testing::TestWithParam<AVPixelFormat> {};

TEST_P(PlanarOracle, MatchesTheTwoByTwoMean)
{
    const AVPixelFormat pixelFormat = GetParam();
    const AVPixFmtDescriptor* format = av_pix_fmt_desc_get(pixelFormat);
    const int depth = format->comp[0].depth;
    // Moves the top sample bit to bit 15: 6 places for 10-bit samples, none for 16-bit. Samples of
    // 8 bits stay bytes and are not shifted.
    const int shift = depth > 8 ? 16 - depth : 0;
    const int width = 37, height = 23;
    const SampleFunction value = noise(depth, 7);
    FramePtr frame = makePicture(pixelFormat, width, height, value);
    const VideoFrame record = convertOrFail(*frame);
    ASSERT_EQ(record.sampleFormat, depth > 8 ? VideoFrame::Samples16Bit : VideoFrame::Samples8Bit);
    ASSERT_EQ(record.lumaStride, (depth > 8 ? 2 : 1) * width);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            ASSERT_EQ(recordSample(record, false, y, x), value(0, x, y) << shift);
    const int h = format->log2_chroma_w, v = format->log2_chroma_h;
    const int columns = AV_CEIL_RSHIFT(width, h), rows = AV_CEIL_RSHIFT(height, v);
    // Finds the source sample under one luma position. The position is clamped to the picture
    // before it is scaled down: at width 37 the last pair covers columns 36 and 37, and 37 falls
    // back to 36.
    auto chromaAt = [&](int c, int lumaX, int lumaY) {
        const int x = std::min(std::min(lumaX, width - 1) >> h, columns - 1);
        const int y = std::min(std::min(lumaY, height - 1) >> v, rows - 1);
        return value(c, x, y);
    };
    for (int y = 0; y < (height + 1) / 2; ++y)
        for (int x = 0; x < (width + 1) / 2; ++x)
            for (int c = 1; c <= 2; ++c) {
                // Chroma already at half size both ways gives the same sample four times, and (4s
                // + 2) >> 2 = s leaves it unchanged; 4:4:4 gives four separate samples. Rounding
                // happens at the source depth and the shift comes after it, so the low padding
                // bits stay 0.
                const std::uint32_t sum = chromaAt(c, 2 * x, 2 * y) + chromaAt(c, 2 * x + 1, 2 * y) +
                                          chromaAt(c, 2 * x, 2 * y + 1) +
                                          chromaAt(c, 2 * x + 1, 2 * y + 1);
                ASSERT_EQ(recordSample(record, true, y, 2 * x + c - 1), ((sum + 2) >> 2) << shift)
                    << x << "," << y << " component " << c;
            }
}

// Chroma in these layouts ranges from full size (4:4:4) down to a quarter in both directions
// (4:1:0). The YUVA formats add an alpha plane, which must not disturb luma or chroma.
INSTANTIATE_TEST_SUITE_P(DirectConversion, PlanarOracle, ::testing::Values(
    AV_PIX_FMT_YUV420P, AV_PIX_FMT_YUVJ420P, AV_PIX_FMT_YUV422P, AV_PIX_FMT_YUV440P,
    AV_PIX_FMT_YUV444P, AV_PIX_FMT_YUV411P, AV_PIX_FMT_YUV410P, AV_PIX_FMT_YUVA420P,
    AV_PIX_FMT_YUV420P9LE, AV_PIX_FMT_YUV420P10LE, AV_PIX_FMT_YUV422P10LE,
    AV_PIX_FMT_YUV444P12LE, AV_PIX_FMT_YUV420P16LE, AV_PIX_FMT_YUVA444P10LE),
    [](const auto& info) { return std::string(av_get_pix_fmt_name(info.param)); });

TEST(DirectConversion, TenBitSamplesAreAlignedToTheTopBit)
{
    FramePtr frame = makePicture(AV_PIX_FMT_YUV420P10LE, 4, 2, constant(1023, 512, 0));
    const VideoFrame record = convertOrFail(*frame);
    // 1023 << 6 = 65472 and 512 << 6 = 32768, so neutral 10-bit chroma becomes neutral 16-bit
    // chroma.
    EXPECT_EQ(recordSample(record, false, 1, 3), 65472u);
    EXPECT_EQ(recordSample(record, true, 0, 0), 32768u);
    EXPECT_EQ(recordSample(record, true, 0, 1), 0u);
}

TEST(DirectConversion, P010IsCopiedByteForByte)
{
    // P010 already has interleaved chroma and top-aligned samples, the same layout as the record,
    // so no byte may change. Rows are compared one by one because the frame's line size can
    // include padding: 2 bytes per luma sample, 4 per chroma pair.
    FramePtr frame = makePicture(AV_PIX_FMT_P010LE, 1921, 1081, noise(10));
    const VideoFrame record = convertOrFail(*frame);
    ASSERT_EQ(record.sampleFormat, VideoFrame::Samples16Bit);
    for (int y = 0; y < 1081; ++y)
        ASSERT_EQ(std::memcmp(record.luma.data() + y * record.lumaStride,
                              frame->data[0] + y * frame->linesize[0], 2 * 1921), 0) << y;
    for (int y = 0; y < 541; ++y)
        ASSERT_EQ(std::memcmp(record.chroma.data() + y * record.chromaStride,
                              frame->data[1] + y * frame->linesize[1], 4 * 961), 0) << y;
}

// One grey format with the sample put in, the luma expected in the record and the chroma expected
// there, the middle of the range: 128 or 32768.
struct GreyCase {
    AVPixelFormat format;
    std::uint32_t sample, storedLuma, neutralChroma;
};

class GreyConversion : public ::testing::TestWithParam<GreyCase> {};

TEST_P(GreyConversion, KeepsLumaAndGetsNeutralChroma)
{
    const GreyCase& c = GetParam();
    // The chroma arguments are 0, so a neutral result can only have been filled in by the
    // conversion. 5 x 3 luma needs 3 x 2 pairs, which is six samples in each of two rows.
    FramePtr frame = makePicture(c.format, 5, 3, constant(c.sample, 0, 0));
    const VideoFrame record = convertOrFail(*frame);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x)
            ASSERT_EQ(recordSample(record, false, y, x), c.storedLuma);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 6; ++x)
            ASSERT_EQ(recordSample(record, true, y, x), c.neutralChroma);
}

// Top alignment gives 1023 << 6 = 65472 and 4095 << 4 = 65520. The one-bit formats have opposite
// polarity: 1 is white in MONOBLACK and 0 is white in MONOWHITE, and both must widen to 255.
INSTANTIATE_TEST_SUITE_P(Conversion, GreyConversion, ::testing::Values(
    GreyCase{AV_PIX_FMT_GRAY8, 77, 77, 128},
    GreyCase{AV_PIX_FMT_GRAY10LE, 1023, 65472, 32768},
    GreyCase{AV_PIX_FMT_GRAY12LE, 4095, 65520, 32768},
    GreyCase{AV_PIX_FMT_GRAY16LE, 54321, 54321, 32768},
    GreyCase{AV_PIX_FMT_GRAY16BE, 54321, 54321, 32768},
    GreyCase{AV_PIX_FMT_YA8, 77, 77, 128},
    GreyCase{AV_PIX_FMT_MONOBLACK, 1, 255, 128},
    GreyCase{AV_PIX_FMT_MONOWHITE, 0, 255, 128}),
    [](const auto& info) { return std::string(av_get_pix_fmt_name(info.param.format)); });

TEST(DirectConversion, Yuv444AveragesATwoByTwoBlockAndYuv422TwoRows)
{
    // Cb of the top-left 2 x 2 block: 10, 11 / 12, 14 -> (47 + 2) / 4 = 12.
    const std::uint32_t cb444[2][2] = {{10, 11}, {12, 14}};
    FramePtr full = makePicture(AV_PIX_FMT_YUV444P, 2, 2, [&](int c, int x, int y) {
        return c == 1 ? cb444[y][x] : 0u;
    });
    EXPECT_EQ(recordSample(convertOrFail(*full), true, 0, 0), 12u);
    // Rows of 4:2:2 Cr: 100 over 103 -> (206 + 2 + 2) / 4 = 102 (rounded mean 101.5 -> 102).
    FramePtr half = makePicture(AV_PIX_FMT_YUV422P, 2, 2, [](int c, int, int y) {
        return c == 2 ? (y == 0 ? 100u : 103u) : 0u;
    });
    EXPECT_EQ(recordSample(convertOrFail(*half), true, 0, 1), 102u);
}

// ---- one picture, two layouts, one record ----------------------------------------------------

struct SamePicture {
    AVPixelFormat reference, other;
    int width, height;
};

class CrossPath : public ::testing::TestWithParam<SamePicture> {};

TEST_P(CrossPath, BothLayoutsGiveTheSameRecord)
{
    const SamePicture& c = GetParam();
    const int depth = av_pix_fmt_desc_get(c.reference)->comp[0].depth;
    // One generator feeds both frames, so sample (c, x, y) is equal in either layout and only
    // packing, byte order or the path taken can differ. Its depth comes from the reference, so
    // both formats of a case must have the same depth.
    const SampleFunction value = noise(depth, 3);
    FramePtr reference = makePicture(c.reference, c.width, c.height, value);
    FramePtr other = makePicture(c.other, c.width, c.height, value);
    expectSameRecord(convertOrFail(*other), convertOrFail(*reference), av_get_pix_fmt_name(c.other));
}

INSTANTIATE_TEST_SUITE_P(Conversion, CrossPath, ::testing::Values(
    SamePicture{AV_PIX_FMT_YUV420P, AV_PIX_FMT_NV12, 1921, 1081},
    SamePicture{AV_PIX_FMT_YUV420P10LE, AV_PIX_FMT_P010LE, 1921, 1081},
    SamePicture{AV_PIX_FMT_YUV420P10LE, AV_PIX_FMT_YUV420P10BE, 301, 163},
    SamePicture{AV_PIX_FMT_YUV420P12LE, AV_PIX_FMT_YUV420P12BE, 301, 163},
    SamePicture{AV_PIX_FMT_YUV420P16LE, AV_PIX_FMT_YUV420P16BE, 301, 163},
    SamePicture{AV_PIX_FMT_YUV420P16LE, AV_PIX_FMT_P016LE, 301, 163},
    SamePicture{AV_PIX_FMT_YUV420P16LE, AV_PIX_FMT_P016BE, 301, 163},
    SamePicture{AV_PIX_FMT_YUV420P, AV_PIX_FMT_NV21, 301, 163},
    SamePicture{AV_PIX_FMT_GRAY10LE, AV_PIX_FMT_GRAY10BE, 301, 163},
    SamePicture{AV_PIX_FMT_GRAY16LE, AV_PIX_FMT_GRAY16BE, 301, 163},
    SamePicture{AV_PIX_FMT_GRAY8, AV_PIX_FMT_YA8, 301, 163}),
    [](const auto& info) {
        // Both names are needed because gtest demands unique test names, and yuv420p16le is the
        // reference of three cases.
        return std::string(av_get_pix_fmt_name(info.param.reference)) + "_" +
               av_get_pix_fmt_name(info.param.other);
    });

// ---- general path ------------------------------------------------------------------------------

// Semi-planar, packed and big-endian YUV read through the general path: chroma of one source
// row, averaged over two columns, rescaled to the working depth.
class GeneralYuv : public ::testing::TestWithParam<AVPixelFormat> {};

TEST_P(GeneralYuv, AveragesChromaHorizontallyFromOneRow)
{
    const AVPixelFormat pixelFormat = GetParam();
    const AVPixFmtDescriptor* format = av_pix_fmt_desc_get(pixelFormat);
    const int depth = format->comp[0].depth;
    const int stored = std::max(depth, 8);
    const int shift = stored > 8 ? 16 - stored : 0;
    // 33 x 9 gives 17 x 5 pairs; the last column and row of them reach past the picture and depend
    // on clamping.
    const int width = 33, height = 9;
    const SampleFunction value = noise(depth, 11);
    FramePtr frame = makePicture(pixelFormat, width, height, value);
    const VideoFrame record = convertOrFail(*frame);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            ASSERT_EQ(recordSample(record, false, y, x), value(0, x, y) << shift);
    const int h = format->log2_chroma_w, v = format->log2_chroma_h;
    for (int y = 0; y < (height + 1) / 2; ++y)
        for (int x = 0; x < (width + 1) / 2; ++x)
            for (int c = 1; c <= 2; ++c) {
                // Only the upper row of each pair is read: y = 1 uses row 2 and not row 3, unlike
                // the direct path, which averages both. The formats listed have chroma on every
                // row, so v is 0 here.
                const int row = std::min(height - 1, 2 * y) >> v;
                const std::uint32_t a = value(c, std::min(width - 1, 2 * x) >> h, row);
                // Half-width chroma yields the same sample twice, and (2a + 1) / 2 = a. At full
                // width, 10 and 13 give (23 + 1) / 2 = 12, so halves round up. In the last column
                // 2 * 16 + 1 = 33 is clamped to 32.
                const std::uint32_t b = value(c, std::min(width - 1, 2 * x + 1) >> h, row);
                ASSERT_EQ(recordSample(record, true, y, 2 * x + c - 1), ((a + b + 1) / 2) << shift)
                    << x << "," << y << " component " << c;
            }
}

INSTANTIATE_TEST_SUITE_P(GeneralConversion, GeneralYuv, ::testing::Values(
    AV_PIX_FMT_NV16, AV_PIX_FMT_NV24, AV_PIX_FMT_NV42, AV_PIX_FMT_YUYV422, AV_PIX_FMT_UYVY422,
    AV_PIX_FMT_YVYU422, AV_PIX_FMT_Y210LE, AV_PIX_FMT_YUV422P10BE, AV_PIX_FMT_YUV444P16BE,
    AV_PIX_FMT_P210LE, AV_PIX_FMT_P416LE),
    [](const auto& info) { return std::string(av_get_pix_fmt_name(info.param)); });

TEST(GeneralConversion, PureColoursGiveFullRangeBt709)
{
    struct Colour { std::uint32_t r, g, b, y, cb, cr; };
    // Worked with the BT.709 weights 0.2126, 0.7152 and 0.0722. Green gives Y = 0.7152 * 255 =
    // 182.4, thus 182, and Cb = 128 - 182.4 / 1.8556 = 29.7, thus 30.
    const Colour colours[] = {
        {255, 255, 255, 255, 128, 128},
        {0, 0, 0, 0, 128, 128},
        {255, 0, 0, 54, 99, 255},   // Cr 255.5 rounds to 256 and is clamped
        {0, 255, 0, 182, 30, 12},
        {0, 0, 255, 18, 255, 116},
    };
    for (const Colour& colour : colours) {
        FramePtr frame = makePicture(AV_PIX_FMT_RGB24, 3, 3, constant(colour.r, colour.g, colour.b));
        frame->colorspace = AVCOL_SPC_BT2020_NCL;  // claimed, and ignored for RGB
        frame->color_range = AVCOL_RANGE_MPEG;
        VideoFrame record = convertOrFail(*frame);
        // The tags must describe the samples the conversion wrote, so the frame's own claims of
        // BT.2020 and limited range have to lose.
        CorvelaneVideo::applyColourTags(*frame, record);
        SCOPED_TRACE(testing::Message() << colour.r << "," << colour.g << "," << colour.b);
        EXPECT_EQ(recordSample(record, false, 2, 2), colour.y);
        EXPECT_EQ(recordSample(record, true, 1, 2), colour.cb);
        EXPECT_EQ(recordSample(record, true, 1, 3), colour.cr);
        EXPECT_TRUE(record.fullRange);
        EXPECT_EQ(record.matrix, VideoFrame::MatrixBt709);
    }
}

TEST(GeneralConversion, SixteenBitRgbKeepsItsDepth)
{
    FramePtr frame = makePicture(AV_PIX_FMT_RGB48BE, 3, 3, constant(65535, 65535, 65535));
    const VideoFrame record = convertOrFail(*frame);
    EXPECT_EQ(record.sampleFormat, VideoFrame::Samples16Bit);
    // A detour through 8 bits would end at 255 << 8 = 65280 instead of 65535.
    EXPECT_EQ(recordSample(record, false, 0, 0), 65535u);
    EXPECT_EQ(recordSample(record, true, 0, 0), 32768u);
}

// Every RGB layout of one picture gives the record of rgb24 (or rgb48 for 16 bits); the narrow
// packings are compared with their samples widened to 8 bits first.
struct RgbLayout {
    AVPixelFormat reference, other;
};

class RgbLayouts : public ::testing::TestWithParam<RgbLayout> {};

TEST_P(RgbLayouts, GiveTheReferenceRecord)
{
    const RgbLayout& c = GetParam();
    const AVPixFmtDescriptor* format = av_pix_fmt_desc_get(c.other);
    const int referenceDepth = av_pix_fmt_desc_get(c.reference)->comp[0].depth;
    const SampleFunction value = noise(16, 5);
    // Cuts the 16-bit noise to the layout's own depth, looked up per component because RGB565 has
    // 5, 6 and 5 bits.
    auto narrow = [&](int component, int x, int y) {
        return value(component, x, y) >> (16 - format->comp[component].depth);
    };
    // The same sample stretched to the reference depth and rounded to nearest: a 5-bit 16 becomes
    // (16 * 255 + 15) / 31 = 132. Equal depths leave the value unchanged. The largest 16-bit case,
    // 65535 * 65535 + 32767, still fits in 32 bits.
    auto widened = [&](int component, int x, int y) -> std::uint32_t {
        const std::uint32_t from = (1u << format->comp[component].depth) - 1;
        const std::uint32_t to = (1u << referenceDepth) - 1;
        return (narrow(component, x, y) * to + from / 2) / from;
    };
    FramePtr reference = makePicture(c.reference, 31, 17, widened);
    FramePtr other = makePicture(c.other, 31, 17, narrow);
    expectSameRecord(convertOrFail(*other), convertOrFail(*reference), format->name);
}

// Several layouts carry alpha or a filler byte, which must not reach the record. The 16-bit
// layouts are held against rgb48, so lost low bits would show.
INSTANTIATE_TEST_SUITE_P(GeneralConversion, RgbLayouts, ::testing::Values(
    RgbLayout{AV_PIX_FMT_RGB24, AV_PIX_FMT_BGR24}, RgbLayout{AV_PIX_FMT_RGB24, AV_PIX_FMT_RGBA},
    RgbLayout{AV_PIX_FMT_RGB24, AV_PIX_FMT_BGRA}, RgbLayout{AV_PIX_FMT_RGB24, AV_PIX_FMT_ARGB},
    RgbLayout{AV_PIX_FMT_RGB24, AV_PIX_FMT_0RGB}, RgbLayout{AV_PIX_FMT_RGB24, AV_PIX_FMT_GBRP},
    RgbLayout{AV_PIX_FMT_RGB24, AV_PIX_FMT_GBRAP}, RgbLayout{AV_PIX_FMT_RGB24, AV_PIX_FMT_RGB565LE},
    RgbLayout{AV_PIX_FMT_RGB24, AV_PIX_FMT_RGB565BE}, RgbLayout{AV_PIX_FMT_RGB24, AV_PIX_FMT_RGB555LE},
    RgbLayout{AV_PIX_FMT_RGB24, AV_PIX_FMT_RGB444LE}, RgbLayout{AV_PIX_FMT_RGB48LE, AV_PIX_FMT_RGB48BE},
    RgbLayout{AV_PIX_FMT_RGB48LE, AV_PIX_FMT_GBRP16BE}, RgbLayout{AV_PIX_FMT_RGB48LE, AV_PIX_FMT_RGBA64LE},
    RgbLayout{AV_PIX_FMT_RGB48LE, AV_PIX_FMT_BGR48BE}),
    [](const auto& info) { return std::string(av_get_pix_fmt_name(info.param.other)); });

TEST(GeneralConversion, PaletteColoursConvertLikeTheirRgb)
{
    const SampleFunction colour = noise(8, 9);
    // The index at a position is (x * 7 + y * 13) & 255, for example 418 & 255 = 162 at the corner
    // (30, 16). The RGB frame below looks up the same index, so both frames hold identical
    // colours.
    FramePtr indexed = makePicture(AV_PIX_FMT_PAL8, 31, 17, [](int, int x, int y) {
        return static_cast<std::uint32_t>((x * 7 + y * 13) & 0xff);
    });
    // For PAL8, FFmpeg keeps 256 entries of 32 bits in data[1], each a native-endian word with
    // alpha on top, then red, green and blue.
    auto* palette = reinterpret_cast<std::uint32_t*>(indexed->data[1]);
    for (std::uint32_t i = 0; i < 256; ++i)
        palette[i] = 0xff000000u | colour(0, i, 0) << 16 | colour(1, i, 0) << 8 | colour(2, i, 0);
    FramePtr direct = makePicture(AV_PIX_FMT_RGB24, 31, 17, [&](int c, int x, int y) {
        return colour(c, (x * 7 + y * 13) & 0xff, 0);
    });
    expectSameRecord(convertOrFail(*indexed), convertOrFail(*direct), "pal8");
}

TEST(GeneralConversion, PaletteFrameWithoutItsPaletteIsRefused)
{
    FramePtr frame = makePicture(AV_PIX_FMT_PAL8, 8, 8, noise(8));
    // Without the table the indices have no colours. The refusal must come before any lookup
    // through the null pointer, and it uses the same message as an unsupported format.
    frame->data[1] = nullptr;
    VideoFrame record;
    std::string error;
    EXPECT_FALSE(CorvelaneVideo::convertToVideoFrame(*frame, record, error));
    EXPECT_EQ(error, "Pixel format not supported: pal8");
}

// ---- libswscale -------------------------------------------------------------------------------

FramePtr uniformBayer(AVPixelFormat format, int width, int height, std::uint8_t value)
{
    FramePtr frame(av_frame_alloc());
    frame->format = format;
    frame->width = width;
    frame->height = height;
    EXPECT_GE(av_frame_get_buffer(frame.get(), 32), 0);
    // Fills the whole buffer, padding included. In the 16-bit formats two equal bytes form one
    // sample, so 128 becomes 0x8080 = 32896 in either byte order.
    std::memset(frame->buf[0]->data, value, frame->buf[0]->size);
    return frame;
}

// Uniform Bayer mosaics stay uniform grey; black and white reach 0 and the top code, so the
// samples are the full range the record is tagged with.
struct BayerCase {
    AVPixelFormat format;
    int level;  // 0 black, 1 mid grey, 2 white
};

class BayerConversion : public ::testing::TestWithParam<BayerCase> {};

TEST_P(BayerConversion, GivesFullRangeGrey)
{
    const BayerCase& c = GetParam();
    const bool sixteen = av_pix_fmt_desc_get(c.format)->comp[0].depth > 8;
    FramePtr frame = uniformBayer(c.format, 64, 48, c.level == 0 ? 0 : c.level == 1 ? 128 : 255);
    VideoFrame record = convertOrFail(*frame);
    CorvelaneVideo::applyColourTags(*frame, record);
    ASSERT_EQ(record.sampleFormat, sixteen ? VideoFrame::Samples16Bit : VideoFrame::Samples8Bit);
    EXPECT_EQ(record.width, 64);
    const double top = sixteen ? 65472.0 : 255.0;     // the largest code, top-aligned
    // Mid grey in 16 bits is 0x8080 = 32896, scaled from a top of 65535 to the record's top of
    // 1023 << 6 = 65472, which gives 32864.4.
    const double expected = c.level == 0 ? 0.0 : c.level == 2 ? top : (sixteen ? 32896 * 65472.0 / 65535 : 128.0);
    const double neutral = sixteen ? 32768.0 : 128.0;
    // Allows two steps of the 10-bit code, which lie 64 apart after alignment, or one step at 8
    // bits.
    const double tolerance = sixteen ? 2.0 * 64 : 1.0;
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x)
            ASSERT_NEAR(recordSample(record, false, y, x), expected, tolerance) << x << "," << y;
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 64; ++x)
            ASSERT_NEAR(recordSample(record, true, y, x), neutral, tolerance) << x << "," << y;
    EXPECT_TRUE(record.fullRange);
    EXPECT_EQ(record.matrix, VideoFrame::MatrixBt709);
}

INSTANTIATE_TEST_SUITE_P(SwscaleConversion, BayerConversion, ::testing::Values(
    BayerCase{AV_PIX_FMT_BAYER_RGGB8, 0}, BayerCase{AV_PIX_FMT_BAYER_RGGB8, 1},
    BayerCase{AV_PIX_FMT_BAYER_GBRG8, 2}, BayerCase{AV_PIX_FMT_BAYER_RGGB16LE, 0},
    BayerCase{AV_PIX_FMT_BAYER_BGGR16LE, 1}, BayerCase{AV_PIX_FMT_BAYER_GRBG16LE, 2}),
    [](const auto& info) {
        return std::string(av_get_pix_fmt_name(info.param.format)) + "_" + std::to_string(info.param.level);
    });

// A float RGB frame is tagged BT.709, so libswscale must weigh it with BT.709 even below 720
// rows, where its own default would be BT.601.
TEST(SwscaleConversion, FloatRgbIsWeighedWithBt709)
{
    FramePtr frame(av_frame_alloc());
    frame->format = AV_PIX_FMT_GBRPF32LE;
    frame->width = 64;
    frame->height = 480;
    ASSERT_GE(av_frame_get_buffer(frame.get(), 32), 0);
    for (int p = 0; p < 3; ++p)  // planes G, B, R
        for (int y = 0; y < 480; ++y) {
            auto* row = reinterpret_cast<float*>(frame->data[p] + y * frame->linesize[p]);
            for (int x = 0; x < 64; ++x)
                row[x] = p == 2 ? 1.0f : 0.0f;
        }
    VideoFrame record = convertOrFail(*frame);
    CorvelaneVideo::applyColourTags(*frame, record);
    ASSERT_EQ(record.sampleFormat, VideoFrame::Samples16Bit);
    // Full-range 10-bit red: Y = 0.2126 * 1023 = 217.5 (BT.601 would give 306).
    EXPECT_NEAR(recordSample(record, false, 100, 10) >> 6, 217.5, 2.0);
    EXPECT_TRUE(record.fullRange);
    EXPECT_EQ(record.matrix, VideoFrame::MatrixBt709);
}

// XYZ has three components and no RGB flag; read as YUV its chroma would be X and Z themselves.
TEST(SwscaleConversion, XyzIsConvertedNotReadAsYuv)
{
    // Read as YUV, 3000 would become chroma 3000 << 4 = 48000, far outside 32768 plus or minus
    // 4096. Equal X, Y and Z are only close to neutral grey, hence the wide tolerance.
    const SampleFunction grey = [](int, int, int) { return 3000u; };
    FramePtr little = makePicture(AV_PIX_FMT_XYZ12LE, 33, 17, grey);
    FramePtr big = makePicture(AV_PIX_FMT_XYZ12BE, 33, 17, grey);
    const VideoFrame record = convertOrFail(*little);
    ASSERT_EQ(record.sampleFormat, VideoFrame::Samples16Bit);
    // Row 0 with a growing index walks through the entire chroma plane, two bytes per sample.
    for (std::size_t i = 0; i < record.chroma.size() / 2; ++i)
        ASSERT_NEAR(recordSample(record, true, 0, i), 32768.0, 4096.0) << i;
    expectSameRecord(convertOrFail(*big), record, "xyz12be");
}

// ---- bottom-up pictures ----------------------------------------------------------------------

FramePtr redFloatPicture(int width, int height)
{
    FramePtr frame(av_frame_alloc());
    frame->format = AV_PIX_FMT_GBRPF32LE;
    frame->width = width;
    frame->height = height;
    av_frame_get_buffer(frame.get(), 32);
    // The values vary within 0 to 1 and are not plain red: x = 5, y = 2 in plane 1 gives (15 + 4)
    // % 17 = 2, thus 0.125. Neighbouring rows differ, so a wrong row order shows.
    for (int p = 0; p < 3; ++p)
        for (int y = 0; y < height; ++y) {
            auto* row = reinterpret_cast<float*>(frame->data[p] + y * frame->linesize[p]);
            for (int x = 0; x < width; ++x)
                row[x] = static_cast<float>((x * 3 + y * (p + 1)) % 17) / 16.0f;
        }
    return frame;
}

// Builds a picture whose rows differ, since identical rows would hide a wrong order. Float and
// Bayer formats have their own fill; the others get noise at their depth, and PAL8 also needs its
// colour table.
FramePtr pictureFor(AVPixelFormat format)
{
    const int width = 35, height = 21;
    if (format == AV_PIX_FMT_GBRPF32LE)
        return redFloatPicture(width, height);
    if (format == AV_PIX_FMT_BAYER_BGGR8) {
        // The sides are even because a Bayer mosaic repeats in 2 x 2 cells. The uniform fill is
        // then overwritten with values that change along rows and columns and wrap at 256.
        FramePtr frame = uniformBayer(format, 36, 22, 0);
        for (int y = 0; y < 22; ++y)
            for (int x = 0; x < 36; ++x)
                frame->data[0][y * frame->linesize[0] + x] = static_cast<std::uint8_t>(x * 5 + y * 11);
        return frame;
    }
    FramePtr frame = makePicture(format, width, height, noise(av_pix_fmt_desc_get(format)->comp[0].depth, 13));
    // Entries rise from opaque black in steps of 0x010305. From i = 254 the product passes 24
    // bits, but the carry only meets alpha bits that are already set.
    if (format == AV_PIX_FMT_PAL8)
        for (int i = 0; i < 256; ++i)
            reinterpret_cast<std::uint32_t*>(frame->data[1])[i] = 0xff000000u | (i * 0x010305u);
    return frame;
}

class BottomUp : public ::testing::TestWithParam<AVPixelFormat> {};

TEST_P(BottomUp, NegativeLineSizesReadTheRowsInTheirOrder)
{
    // Both frames describe the same row order, one through negative line sizes and the other
    // through rows stored that way. A path that took the line size as positive, or copied a plane
    // as one block from its data pointer, would give a different record or read outside the
    // buffer.
    FramePtr frame = pictureFor(GetParam());
    FramePtr flipped = bottomUp(*frame);
    FramePtr reversed = rowsReversed(*frame);
    expectSameRecord(convertOrFail(*flipped), convertOrFail(*reversed),
                     av_get_pix_fmt_name(GetParam()));
}

INSTANTIATE_TEST_SUITE_P(Conversion, BottomUp, ::testing::Values(
    AV_PIX_FMT_YUV420P, AV_PIX_FMT_NV12, AV_PIX_FMT_P010LE, AV_PIX_FMT_YUV422P10LE,
    AV_PIX_FMT_GRAY8, AV_PIX_FMT_YUV420P10BE, AV_PIX_FMT_NV21, AV_PIX_FMT_RGB24,
    AV_PIX_FMT_PAL8, AV_PIX_FMT_BAYER_BGGR8, AV_PIX_FMT_GBRPF32LE, AV_PIX_FMT_XYZ12LE),
    [](const auto& info) { return std::string(av_get_pix_fmt_name(info.param)); });

// ---- failures ----------------------------------------------------------------------------------

TEST(Conversion, HardwareAndUnknownFormatsAreRefusedByName)
{
    // The format is a plain int so that 100000, which is no AVPixelFormat value, can be tried as
    // well.
    struct Case { int format; const char* message; };
    const Case cases[] = {
        {AV_PIX_FMT_D3D11, "Pixel format not supported: d3d11"},
        {AV_PIX_FMT_VAAPI, "Pixel format not supported: vaapi"},
        {AV_PIX_FMT_NONE, "Pixel format not supported: unknown"},
        {100000, "Pixel format not supported: unknown"},
    };
    for (const Case& c : cases) {
        // No buffers are allocated, so the refusal has to come before any plane is read.
        FramePtr frame(av_frame_alloc());
        frame->format = c.format;
        frame->width = 16;
        frame->height = 16;
        VideoFrame record;
        std::string error;
        EXPECT_FALSE(CorvelaneVideo::convertToVideoFrame(*frame, record, error)) << c.message;
        EXPECT_EQ(error, c.message);
    }
}

TEST(Conversion, SuccessLeavesTheRecordsOtherFieldsAlone)
{
    FramePtr frame = makePicture(AV_PIX_FMT_NV12, 4, 4, noise(8));
    VideoFrame record;
    // Set before the call because the conversion must leave these to its caller; matrix in
    // particular is the business of applyColourTags.
    record.time = 12.5;
    record.rotation = 90;
    record.sampleAspect = 1.5;
    record.matrix = VideoFrame::MatrixBt2020;
    std::string error;
    ASSERT_TRUE(CorvelaneVideo::convertToVideoFrame(*frame, record, error));
    EXPECT_EQ(record.time, 12.5);
    EXPECT_EQ(record.rotation, 90);
    EXPECT_EQ(record.sampleAspect, 1.5);
    EXPECT_EQ(record.matrix, VideoFrame::MatrixBt2020);
}

// ---- colour tags -------------------------------------------------------------------------------

struct TagCase {
    AVPixelFormat format;
    AVColorSpace space;
    AVColorRange range;
    AVColorTransferCharacteristic transfer;
    int height;
    int fullRange;  // int, not bool: no padding bytes for the test printer to read
    // 0 is BT.601, 1 is BT.709 and 2 is BT.2020.
    int matrix;
    // 0 is SDR, 1 is PQ and 2 is HLG.
    int transferTag;
};

class ColourTags : public ::testing::TestWithParam<TagCase> {};

TEST_P(ColourTags, FollowTheSourceFrame)
{
    const TagCase& c = GetParam();
    // The frame has no planes: the tags must follow from the format, the colour fields and the
    // height alone.
    FramePtr frame(av_frame_alloc());
    frame->format = c.format;
    frame->width = 16;
    frame->height = c.height;
    frame->colorspace = c.space;
    frame->color_range = c.range;
    frame->color_trc = c.transfer;
    VideoFrame record;
    CorvelaneVideo::applyColourTags(*frame, record);
    EXPECT_EQ(record.fullRange, c.fullRange != 0);
    EXPECT_EQ(record.matrix, c.matrix);
    EXPECT_EQ(record.transfer, c.transferTag);
}

constexpr auto Limited = AVCOL_RANGE_MPEG;
constexpr auto Unset = AVCOL_SPC_UNSPECIFIED;
constexpr auto Sdr = AVCOL_TRC_BT709;

// An unset matrix goes by height: 719 rows give BT.601 and 720 give BT.709. FCC at 576 rows and
// YCgCo at 1080 come out as that rule would have them. RGB, palette and Bayer sources are
// full-range BT.709 whatever the frame claims, because their YUV samples are made by the
// conversion. The YUVJ formats are full range even when tagged limited.
INSTANTIATE_TEST_SUITE_P(Conversion, ColourTags, ::testing::Values(
    TagCase{AV_PIX_FMT_YUV420P, AVCOL_SPC_BT709, Limited, Sdr, 480, false, 1, 0},
    TagCase{AV_PIX_FMT_YUV420P, AVCOL_SPC_BT470BG, Limited, Sdr, 1080, false, 0, 0},
    TagCase{AV_PIX_FMT_YUV420P, AVCOL_SPC_SMPTE170M, Limited, Sdr, 1080, false, 0, 0},
    TagCase{AV_PIX_FMT_YUV420P, AVCOL_SPC_SMPTE240M, Limited, Sdr, 1080, false, 0, 0},
    TagCase{AV_PIX_FMT_YUV420P10LE, AVCOL_SPC_BT2020_NCL, Limited, AVCOL_TRC_SMPTE2084, 480, false, 2, 1},
    TagCase{AV_PIX_FMT_YUV420P10LE, AVCOL_SPC_BT2020_CL, Limited, AVCOL_TRC_ARIB_STD_B67, 2160, false, 2, 2},
    TagCase{AV_PIX_FMT_YUV420P, Unset, Limited, Sdr, 719, false, 0, 0},
    TagCase{AV_PIX_FMT_YUV420P, Unset, Limited, Sdr, 720, false, 1, 0},
    TagCase{AV_PIX_FMT_YUV420P, AVCOL_SPC_FCC, Limited, Sdr, 576, false, 0, 0},
    TagCase{AV_PIX_FMT_YUV420P, AVCOL_SPC_YCGCO, Limited, Sdr, 1080, false, 1, 0},
    TagCase{AV_PIX_FMT_YUV420P, AVCOL_SPC_BT709, AVCOL_RANGE_JPEG, Sdr, 1080, true, 1, 0},
    TagCase{AV_PIX_FMT_YUVJ420P, AVCOL_SPC_BT470BG, Limited, Sdr, 480, true, 0, 0},
    TagCase{AV_PIX_FMT_YUVJ422P, Unset, AVCOL_RANGE_UNSPECIFIED, Sdr, 480, true, 0, 0},
    TagCase{AV_PIX_FMT_YUVJ444P, Unset, AVCOL_RANGE_UNSPECIFIED, Sdr, 480, true, 0, 0},
    TagCase{AV_PIX_FMT_RGB24, AVCOL_SPC_BT2020_NCL, Limited, AVCOL_TRC_SMPTE2084, 480, true, 1, 1},
    TagCase{AV_PIX_FMT_PAL8, AVCOL_SPC_BT470BG, Limited, Sdr, 480, true, 1, 0},
    TagCase{AV_PIX_FMT_BAYER_RGGB8, Unset, Limited, Sdr, 480, true, 1, 0},
    TagCase{AV_PIX_FMT_GBRP10LE, AVCOL_SPC_RGB, Limited, Sdr, 480, true, 1, 0}),
    [](const auto& info) {
        // The index keeps the names unique, as several cases share a pixel format.
        return std::string(av_get_pix_fmt_name(info.param.format)) + "_" + std::to_string(info.index);
    });

}  // namespace
