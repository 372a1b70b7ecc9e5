/*
 * Checks the conversion of RGB pixels and of video frames into NV12 planes at limited range.
 * Synthetic pictures go through rgbToNv12 or frameToNv12, and the luma and chroma vectors that
 * come back are compared with fixed codes, with values recomputed from the source samples, or with
 * swscale's result for the same flat colour. Flat and quadrant frames serve the range rules, while
 * seeded noise serves the scaling rules, where each output byte must be traceable to its source
 * position. The clamp kernels are also called directly, since their edge cases depend on run
 * length and alignment. Tests share no state, only the builder functions.
 */
#include "tools/nv12/Nv12.h"

#include "tools/nv12/ClampKernels.h"

#include "tests/support/TestFrames.h"

#include <gtest/gtest.h>

extern "C" {
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <cstdlib>
#include <random>

namespace {

using namespace CorvelaneVideo;
using CorvelaneTest::uniformFrame;

// One conversion's output: a luma byte per pixel, and a chroma plane of half the height whose rows
// hold interleaved Cb, Cr pairs. A 4x4 picture therefore has 16 luma bytes and 8 chroma bytes.
struct Planes {
    std::vector<std::uint8_t> luma, chroma;
};

// Converts a picture of a single colour. The default 2x2 size is one chroma block, so it yields
// four luma bytes and one Cb, Cr pair.
Planes fromRgb(int r, int g, int b, int width = 2, int height = 2)
{
    std::vector<std::uint8_t> rgb;
    // Pixels are laid out as blue, green, red and a fourth byte of 0, so the arguments go in
    // reversed; keeping r, g, b order would swap red and blue in every expected code.
    for (int i = 0; i < width * height; ++i)
        rgb.insert(rgb.end(), {static_cast<std::uint8_t>(b), static_cast<std::uint8_t>(g),
                               static_cast<std::uint8_t>(r), 0});
    Planes planes;
    rgbToNv12(rgb.data(), width, height, planes.luma, planes.chroma);
    return planes;
}

// An input colour and the codes each of its pixels must give. Full red, for example, has luma 16 +
// 0.1826 * 255 = 62.6, so 63, and Cb 128 - 0.1006 * 255 = 102.3, so 102.
struct RgbCase {
    int r, g, b;
    int y, cb, cr;
};

class RgbToNv12Colours : public testing::TestWithParam<RgbCase> {};

TEST_P(RgbToNv12Colours, GiveBt709LimitedCodes)
{
    const RgbCase c = GetParam();
    const Planes planes = fromRgb(c.r, c.g, c.b);
    // The sizes are asserted before anything is indexed, so a wrong plane size ends the test
    // instead of reading outside the vector.
    ASSERT_EQ(planes.luma.size(), 4u);
    ASSERT_EQ(planes.chroma.size(), 2u);
    for (std::uint8_t y : planes.luma)
        EXPECT_EQ(y, c.y);
    EXPECT_EQ(planes.chroma[0], c.cb);
    EXPECT_EQ(planes.chroma[1], c.cr);
}

INSTANTIATE_TEST_SUITE_P(Nv12, RgbToNv12Colours,
    testing::Values(RgbCase{255, 255, 255, 235, 128, 128}, RgbCase{0, 0, 0, 16, 128, 128},
                    RgbCase{255, 0, 0, 63, 102, 240}));

TEST(Nv12, RgbChromaIsTheColourOfTheExactMeanOfFourPixels)
{
    // Red and black in a 2x2 block: the mean R is 127.5, not a rounded 127 or 128.
    const std::vector<std::uint8_t> rgb = {0, 0, 255, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 255, 0};
    Planes planes;
    rgbToNv12(rgb.data(), 2, 2, planes.luma, planes.chroma);
    // Adding 0.5 to the neutral 128 makes the truncating cast round to nearest: 128.5 - 12.83 =
    // 115.67 gives Cb 115, and 128.5 + 55.998 = 184.498 gives Cr 184.
    EXPECT_EQ(planes.chroma[0], static_cast<int>(128.5 - 0.1006 * 127.5));
    EXPECT_EQ(planes.chroma[1], static_cast<int>(128.5 + 0.4392 * 127.5));
    // Luma is taken per pixel, not averaged over the block: the red pixel keeps 63 and its black
    // neighbour 16.
    EXPECT_EQ(planes.luma[0], 63);
    EXPECT_EQ(planes.luma[1], 16);
}

// One full-range code, used for Y, Cb and Cr alike, and its limited-range results. Luma is 16 +
// code * 219 / 255, so 128 gives 125.9, rounded to 126. Chroma scales around 128 by 224 / 255, so
// 0 gives 15.6, rounded to 16, and 128 stays 128.
struct RangeCase {
    int code;
    int luma, chroma;
};

class FullRangeEdges : public testing::TestWithParam<RangeCase> {};

TEST_P(FullRangeEdges, MapIntoLimitedRange)
{
    const RangeCase c = GetParam();
    VideoFrame frame = uniformFrame(4, 4, {c.code, c.code, c.code});
    frame.fullRange = true;
    Planes planes;
    frameToNv12(frame, 4, 4, planes.luma, planes.chroma);
    // Index 5 is the second pixel of the second row in a picture 4 wide, so a row past the first
    // is covered too.
    EXPECT_EQ(planes.luma[5], c.luma);
    EXPECT_EQ(planes.chroma[0], c.chroma);
    EXPECT_EQ(planes.chroma[1], c.chroma);
}

INSTANTIATE_TEST_SUITE_P(Nv12, FullRangeEdges,
    testing::Values(RangeCase{0, 16, 16}, RangeCase{255, 235, 240}, RangeCase{128, 126, 128},
                    RangeCase{127, 125, 127}, RangeCase{129, 127, 129}));

// Out-of-range codes of a limited-range frame are cut off at the limits, not rescaled. The three
// sizes keep, double and halve the 8x8 picture, so the clamp must hold in each kind of scaling.
TEST(Nv12, LimitedRangeCodesOutsideTheRangeAreClampedAtAnySize)
{
    // Seen from the output, the quadrants are top left, top right, bottom left and bottom right.
    // The first two carry codes below and above the range; the last two have luma already inside
    // it, and 100 must come through unchanged.
    const CorvelaneTest::Ycc quadrants[4] = {{0, 0, 0}, {255, 255, 255}, {100, 120, 140}, {235, 240, 16}};
    const VideoFrame frame = CorvelaneTest::quadrantFrame(8, 8, quadrants);
    for (auto [w, h] : {std::pair{8, 8}, {16, 16}, {4, 4}}) {
        Planes planes;
        frameToNv12(frame, w, h, planes.luma, planes.chroma);
        EXPECT_EQ(planes.luma.front(), 16) << w;
        EXPECT_EQ(planes.luma[static_cast<std::size_t>(w) - 1], 235) << w;
        EXPECT_EQ(planes.luma.back(), 235) << w;
        EXPECT_EQ(planes.luma[static_cast<std::size_t>(w) * (h - 1)], 100) << w;
        EXPECT_EQ(planes.chroma[0], 16) << w;
        // The last byte of the first chroma row is the Cr of the top right quadrant, where 255 is
        // cut to 240, the chroma limit, and not to 235, the luma limit.
        EXPECT_EQ(planes.chroma[static_cast<std::size_t>(w) - 1], 240) << w;
    }
}

TEST(Nv12, SixteenBitSamplesGiveTheirHighByte)
{
    VideoFrame frame = uniformFrame(4, 4, {0, 512, 512}, true);
    // Samples are stored low byte first, so each becomes 0xFF00. Reading the low byte instead
    // would give code 0 and a luma of 16.
    for (std::size_t i = 0; i < frame.luma.size(); i += 2) {
        frame.luma[i] = 0x00;
        frame.luma[i + 1] = 0xFF;
    }
    frame.fullRange = true;
    Planes planes;
    frameToNv12(frame, 4, 4, planes.luma, planes.chroma);
    EXPECT_EQ(planes.luma[0], 235);  // 255 before the range mapping
    EXPECT_EQ(planes.chroma[0], 128);
    // The same frame now takes the other route to 235: full range maps 255 to 16 + 219, limited
    // range clamps it.
    frame.fullRange = false;
    frameToNv12(frame, 4, 4, planes.luma, planes.chroma);
    EXPECT_EQ(planes.luma[0], 235);  // 255 clamped to the limited top
}

// Fills both planes with codes from 16 to 235, which lie inside the luma and the chroma limits
// alike. Clamping then changes nothing, so the scaling tests can compare output bytes with source
// samples directly. The seed makes a failing position come back on the next run.
VideoFrame noiseFrame(int width, int height, unsigned seed)
{
    VideoFrame frame = uniformFrame(width, height, {16, 128, 128});
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> code(16, 235);
    for (auto& sample : frame.luma)
        sample = static_cast<std::uint8_t>(code(random));
    for (auto& sample : frame.chroma)
        sample = static_cast<std::uint8_t>(code(random));
    return frame;
}

TEST(Nv12, HalvingTakesTheTruncatedMeanOfEachTwoByTwoBox)
{
    const VideoFrame frame = noiseFrame(1920, 1080, 7);
    Planes planes;
    frameToNv12(frame, 960, 540, planes.luma, planes.chroma);
    ASSERT_EQ(planes.luma.size(), 960u * 540u);
    // A chroma row has 480 pairs of two bytes, so it is as long as a luma row, and there are half
    // as many rows.
    ASSERT_EQ(planes.chroma.size(), 960u * 270u);
    const auto at = [&](int x, int y) { return frame.luma[static_cast<std::size_t>(y) * 1920 + x]; };
    // Reads one half of a chroma pair: x counts pairs, not bytes, and c is 0 for Cb and 1 for Cr.
    const auto pair = [&](int x, int y, int c) {
        return frame.chroma[static_cast<std::size_t>(y) * frame.chromaStride + 2 * x + c];
    };
    // Odd steps visit even and odd rows and columns alike without comparing every sample.
    for (int y = 0; y < 540; y += 37) {
        for (int x = 0; x < 960; x += 41) {
            // The samples widen to int before adding, so the sum cannot wrap. Division cuts the
            // fraction off: 16, 16, 16 and 19 add up to 67 and give 16, where rounding would give
            // 17.
            const int sum = at(2 * x, 2 * y) + at(2 * x + 1, 2 * y) + at(2 * x, 2 * y + 1) + at(2 * x + 1, 2 * y + 1);
            ASSERT_EQ(planes.luma[static_cast<std::size_t>(y) * 960 + x], sum / 4) << x << "," << y;
        }
    }
    for (int y = 0; y < 270; y += 19) {
        for (int x = 0; x < 480; x += 23) {
            for (int c = 0; c < 2; ++c) {
                const int sum = pair(2 * x, 2 * y, c) + pair(2 * x + 1, 2 * y, c) +
                                pair(2 * x, 2 * y + 1, c) + pair(2 * x + 1, 2 * y + 1, c);
                ASSERT_EQ(planes.chroma[static_cast<std::size_t>(y) * 960 + 2 * x + c], sum / 4);
            }
        }
    }
}

TEST(Nv12, EnlargingRepeatsEachSampleInATwoByTwoBlock)
{
    const VideoFrame frame = noiseFrame(640, 360, 11);
    Planes planes;
    frameToNv12(frame, 1280, 720, planes.luma, planes.chroma);
    for (int y = 0; y < 720; y += 13) {
        for (int x = 0; x < 1280; x += 17) {
            // Halving the output position finds the source sample: output columns 34 and 35 both
            // read source column 17.
            ASSERT_EQ(planes.luma[static_cast<std::size_t>(y) * 1280 + x],
                      frame.luma[static_cast<std::size_t>(y / 2) * 640 + x / 2]);
        }
    }
    for (int y = 0; y < 360; y += 7) {
        for (int x = 0; x < 640; x += 9) {
            for (int c = 0; c < 2; ++c) {
                // The pair index is halved before it becomes a byte offset. Output pair 9 reads
                // source pair 4, at bytes 8 and 9; using x itself as the offset would mix Cb with
                // Cr.
                ASSERT_EQ(planes.chroma[static_cast<std::size_t>(y) * 1280 + 2 * x + c],
                          frame.chroma[static_cast<std::size_t>(y / 2) * frame.chromaStride + 2 * (x / 2) + c]);
            }
        }
    }
}

// An odd source width leaves half a chroma pair over; nothing may be read past the planes
// (the sanitizer build watches this).
TEST(Nv12, OddSourceSizesStayInsideTheirPlanes)
{
    const VideoFrame frame = noiseFrame(853, 480, 3);
    Planes planes;
    // Against the 853x480 source these sizes are nearly equal, about half, larger, and far
    // smaller, so different scaling ratios meet the odd row end.
    for (auto [w, h] : {std::pair{852, 480}, {426, 240}, {1280, 720}, {16, 16}}) {
        frameToNv12(frame, w, h, planes.luma, planes.chroma);
        ASSERT_EQ(planes.luma.size(), static_cast<std::size_t>(w) * h);
        // The noise holds only codes from 16 to 235, and copies and means of such codes stay
        // there, so a byte outside these limits did not come from the picture.
        for (std::uint8_t y : planes.luma)
            ASSERT_TRUE(y >= 16 && y <= 235);
    }
    // Only the buffers are cut; the copy still states its full size and strides. The conversion
    // has to go by the bytes that are present, not by the height alone.
    VideoFrame shortFrame = frame;
    shortFrame.luma.resize(shortFrame.luma.size() / 2);
    shortFrame.chroma.resize(shortFrame.chroma.size() / 3);
    frameToNv12(shortFrame, 852, 480, planes.luma, planes.chroma);
    EXPECT_EQ(planes.luma.back(), 16);  // rows the frame does not hold stay black
}

// Takes the low eight bits of each draw, so all 256 codes can occur, including those outside the
// limited range that noiseFrame leaves out.
std::vector<std::uint8_t> randomBytes(std::size_t count, unsigned seed)
{
    std::vector<std::uint8_t> bytes(count);
    std::mt19937 random(seed);
    for (auto& byte : bytes)
        byte = static_cast<std::uint8_t>(random());
    return bytes;
}

// Every length around the vector widths and the unrolled step, from unaligned starts.
TEST(Nv12, ClampKernelsClampEveryCodeOfAnyRun)
{
    std::vector<std::pair<const char*, ClampKernels::Kernel>> kernels = {{"plain", ClampKernels::clamp}};
    // The AVX2 kernel is added only where the processor has these instructions; calling it
    // elsewhere would stop the test program with an illegal instruction.
    if (__builtin_cpu_supports("avx2"))
        kernels.emplace_back("avx2", ClampKernels::clampAvx2);
    const std::vector<std::uint8_t> in = randomBytes(4096, 21);
    for (const auto& [name, kernel] : kernels) {
        // An AVX2 register holds 32 bytes, hence the lengths on both sides of 32 and of 128, four
        // registers. 1000 is 7 * 128 + 3 * 32 + 8, so it needs big steps, single registers and a
        // rest. The longest run with the largest offset ends at byte 4007 of the 4096.
        for (std::size_t count : {0, 1, 31, 32, 33, 127, 128, 129, 160, 1000, 4000}) {
            for (std::size_t offset : {0, 1, 7}) {
                // The output starts at index 3 of a buffer filled with 0xA5. The bytes just before
                // and after the run must keep that value, which shows a store reaching past its
                // end; with count 0 nothing may be written at all.
                std::vector<std::uint8_t> out(count + 16, 0xA5);
                kernel(in.data() + offset, out.data() + 3, count, 16, 235);
                for (std::size_t i = 0; i < count; ++i)
                    ASSERT_EQ(out[3 + i], std::clamp<int>(in[offset + i], 16, 235)) << name << " " << count << " @" << i;
                EXPECT_EQ(out[2], 0xA5) << name;
                EXPECT_EQ(out[3 + count], 0xA5) << name << " " << count;
            }
        }
    }
}

// A picture kept at its size is its codes clamped, every byte of both planes, with or without
// padding at the ends of its rows; planes of an earlier call are overwritten throughout.
TEST(Nv12, SameSizeIsEveryCodeClamped)
{
    for (int padding : {0, 64}) {
        VideoFrame frame = uniformFrame(1920, 1080, {0, 0, 0});
        frame.lumaStride = 1920 + padding;
        frame.chromaStride = 1920 + padding;
        // The buffers span stride times height, so the padding holds random bytes as well.
        // Treating it as picture would shift each later row and break the comparison.
        frame.luma = randomBytes(static_cast<std::size_t>(frame.lumaStride) * 1080, 1);
        frame.chroma = randomBytes(static_cast<std::size_t>(frame.chromaStride) * 540, 2);
        Planes planes;
        // The planes already have their final size, so resizing them writes nothing. A byte the
        // conversion skipped would still be 99 and differ from nearly every expected code.
        planes.luma.assign(1920 * 1080, 99);
        planes.chroma.assign(1920 * 540, 99);
        frameToNv12(frame, 1920, 1080, planes.luma, planes.chroma);
        ASSERT_EQ(planes.luma.size(), 1920u * 1080u);
        ASSERT_EQ(planes.chroma.size(), 1920u * 540u);
        for (int y = 0; y < 1080; ++y)
            for (int x = 0; x < 1920; ++x)
                ASSERT_EQ(planes.luma[static_cast<std::size_t>(y) * 1920 + x],
                          std::clamp<int>(frame.luma[static_cast<std::size_t>(y) * frame.lumaStride + x], 16, 235))
                    << padding << " " << x << "," << y;
        for (int y = 0; y < 540; ++y)
            for (int x = 0; x < 1920; ++x)
                ASSERT_EQ(planes.chroma[static_cast<std::size_t>(y) * 1920 + x],
                          std::clamp<int>(frame.chroma[static_cast<std::size_t>(y) * frame.chromaStride + x], 16, 240))
                    << padding << " " << x << "," << y;
    }
}

// Two thirds of the size: output sample i is source sample i * 3 / 2, rounded down.
TEST(Nv12, ShrinkingByAFractionTakesTheSampleAtTheBoxStart)
{
    const VideoFrame frame = noiseFrame(1920, 1080, 13);
    Planes planes;
    frameToNv12(frame, 1280, 720, planes.luma, planes.chroma);
    for (int y = 0; y < 720; ++y)
        for (int x = 0; x < 1280; x += 3)
            ASSERT_EQ(planes.luma[static_cast<std::size_t>(y) * 1280 + x],
                      frame.luma[static_cast<std::size_t>(y * 3 / 2) * 1920 + x * 3 / 2])
                << x << "," << y;
}

// swscale's own limited-range output of the same flat patch, as the reference.
std::vector<std::uint8_t> swscaleNv12(AVPixelFormat source, const std::uint8_t* const planes[],
                                      const int strides[], int width, int height, bool fullRange,
                                      int colourspace)
{
    // Source and target have the same size, so swscale changes only the format and the range.
    SwsContext* sws = sws_getContext(width, height, source, width, height, AV_PIX_FMT_NV12, SWS_AREA,
                                     nullptr, nullptr, nullptr);
    const int* table = sws_getCoefficients(colourspace);
    // The first range argument describes the source and the second, 0, asks for limited output.
    // Brightness 0 and the two 1 << 16, which is 1.0 in 16.16 fixed point, leave the picture
    // otherwise unadjusted.
    sws_setColorspaceDetails(sws, table, fullRange ? 1 : 0, table, 0, 0, 1 << 16, 1 << 16);
    // Both planes share one buffer: for 64x64, 4096 luma bytes followed by 2048 chroma bytes.
    // Callers find chroma at width * height.
    std::vector<std::uint8_t> out(static_cast<std::size_t>(width) * height * 3 / 2);
    std::uint8_t* targets[2] = {out.data(), out.data() + static_cast<std::size_t>(width) * height};
    const int targetStrides[2] = {width, width};
    sws_scale(sws, planes, strides, 0, height, targets, targetStrides);
    sws_freeContext(sws);
    return out;
}

// Compares frames and RGB pictures of one colour with swscale. A difference of 1 is allowed
// because two converters may round the same value differently.
TEST(Nv12, FlatPatchesLieWithinOneOfSwscale)
{
    constexpr int w = 64, h = 64;
    for (int code : {0, 40, 128, 200, 255}) {
        VideoFrame frame = uniformFrame(w, h, {code, 255 - code, code / 2});
        frame.fullRange = true;
        Planes ours;
        frameToNv12(frame, w, h, ours.luma, ours.chroma);
        // The frame holds interleaved chroma, but YUVJ420P wants separate planes, so the same two
        // codes are written out again as planes of 32x32. Code 200 gives Y 200, Cb 55 and Cr 100.
        std::vector<std::uint8_t> cb(static_cast<std::size_t>(w / 2) * (h / 2), static_cast<std::uint8_t>(255 - code));
        std::vector<std::uint8_t> cr(cb.size(), static_cast<std::uint8_t>(code / 2));
        const std::uint8_t* planes[3] = {frame.luma.data(), cb.data(), cr.data()};
        const int strides[3] = {w, w / 2, w / 2};
        const auto reference = swscaleNv12(AV_PIX_FMT_YUVJ420P, planes, strides, w, h, true, SWS_CS_ITU709);
        // In a flat patch one sample stands for the plane. Chroma bytes 10 and 11 are the Cb and
        // Cr of the sixth pair.
        EXPECT_NEAR(ours.luma[100], reference[100], 1) << code;
        EXPECT_NEAR(ours.chroma[10], reference[w * h + 10], 1) << code;
        EXPECT_NEAR(ours.chroma[11], reference[w * h + 11], 1) << code;
    }
    for (auto [r, g, b] : {std::tuple{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {30, 120, 220}, {250, 250, 10}}) {
        const Planes ours = fromRgb(r, g, b, w, h);
        std::vector<std::uint8_t> bgra;
        for (int i = 0; i < w * h; ++i)
            bgra.insert(bgra.end(), {static_cast<std::uint8_t>(b), static_cast<std::uint8_t>(g),
                                     static_cast<std::uint8_t>(r), 255});
        const std::uint8_t* planes[1] = {bgra.data()};
        const int strides[1] = {w * 4};
        const auto reference = swscaleNv12(AV_PIX_FMT_BGRA, planes, strides, w, h, true, SWS_CS_ITU709);
        EXPECT_NEAR(ours.luma[100], reference[100], 1) << r << "," << g << "," << b;
        EXPECT_NEAR(ours.chroma[10], reference[w * h + 10], 1) << r << "," << g << "," << b;
        EXPECT_NEAR(ours.chroma[11], reference[w * h + 11], 1) << r << "," << g << "," << b;
    }
}

}  // namespace
