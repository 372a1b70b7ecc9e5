// The conversion against its earlier form, byte for byte: every 8-bit colour for each matrix and
// range, and the scaling, rotation, sample-format and tone-mapping paths on random pictures.
#include "media/export/FrameToRgb.h"
#include "media/export/SdrKernels.h"

#include "tests/media/export/FrameToRgbReference.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>

using namespace CorvelaneVideo;

namespace {

// Index of the first byte where A and B differ, or -1 when they are the same.
long long firstDifference(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b)
{
    // Different sizes count as a difference at byte 0, even when one is the beginning of the
    // other.
    if (a.size() != b.size())
        return 0;
    // Settles the usual case quickly, since the largest outputs here are 4096 x 4096 x 4 bytes;
    // the loop runs only to locate a mismatch.
    if (std::memcmp(a.data(), b.data(), a.size()) == 0)
        return -1;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i] != b[i])
            return static_cast<long long>(i);
    }
    return -1;
}

// With the processor's vector kernel and again with the scalar form.
void expectSameAsReference(const VideoFrame& frame, int width, int height)
{
    std::vector<std::uint8_t> reference;
    ASSERT_TRUE(CorvelaneTest::referenceFrameToRgb(frame, width, height, reference));
    for (bool vector : {true, false}) {
        SdrKernels::allowAvx2(vector);
        std::vector<std::uint8_t> ours;
        const bool converted = frameToRgb(frame, width, height, ours);
        // Restored before the first ASSERT can return, so a failure does not leave the scalar form
        // switched on for the tests that follow.
        SdrKernels::allowAvx2(true);
        ASSERT_TRUE(converted);
        const long long at = firstDifference(ours, reference);
        // Four bytes make a pixel: a difference at byte 4099 is reported as pixel 1024, byte 3.
        EXPECT_EQ(at, -1) << (vector ? "vector" : "scalar") << " pixel " << at / 4 << " byte "
                          << at % 4 << " of " << width << "x" << height;
    }
}

// 4096 x 4096 samples in which every (Y, Cb, Cr) of 8 bits occurs once: each 2 x 2 block shares
// one chroma pair, so a block holds four of the 256 luma codes and 64 blocks run through all of
// them for one pair.
VideoFrame everyColour(int matrix, bool fullRange)
{
    constexpr int side = 4096;
    VideoFrame frame;
    frame.width = side;
    frame.height = side;
    frame.lumaStride = side;
    frame.chromaStride = side;
    frame.matrix = matrix;
    frame.fullRange = fullRange;
    frame.luma.resize(static_cast<std::size_t>(side) * side);
    frame.chroma.resize(static_cast<std::size_t>(side) * side / 2);
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x) {
            // Number of the 2 x 2 block, counted along rows of 2048. For x = 5, y = 2 it is 2048 +
            // 2 = 2050; 2050 % 64 = 2 gives luma 2 * 4 + 0 + 1 = 9, and the chroma loop gives that
            // block pair 2050 / 64 = 32, so Cb 32 and Cr 0.
            const unsigned site = static_cast<unsigned>(y / 2) * (side / 2) + static_cast<unsigned>(x / 2);
            frame.luma[static_cast<std::size_t>(y) * side + x] =
                static_cast<std::uint8_t>((site % 64) * 4 + (y % 2) * 2 + x % 2);
        }
    }
    // 2048 x 2048 blocks in groups of 64 make 65536 pairs, exactly the 256 x 256 combinations of
    // Cb and Cr.
    for (unsigned site = 0; site < side / 2 * side / 2; ++site) {
        const unsigned pair = site / 64;
        frame.chroma[site * 2] = static_cast<std::uint8_t>(pair & 0xFF);
        frame.chroma[site * 2 + 1] = static_cast<std::uint8_t>(pair >> 8);
    }
    return frame;
}

// The same seed gives the same picture on every run, so a mismatch can be repeated. Wide samples
// get random lower bytes as well, which the reference ignores.
VideoFrame randomFrame(int width, int height, bool wide, std::uint32_t seed)
{
    std::mt19937 random(seed);
    VideoFrame frame;
    frame.width = width;
    frame.height = height;
    frame.sampleFormat = wide ? VideoFrame::Samples16Bit : VideoFrame::Samples8Bit;
    const int b = wide ? 2 : 1;
    frame.lumaStride = width * b;
    // An odd width rounds up to a whole chroma pair: 333 samples need 167 pairs, so 334 bytes, or
    // 668 when wide. Rows round up in the same way below.
    frame.chromaStride = 2 * ((width + 1) / 2) * b;
    frame.luma.resize(static_cast<std::size_t>(frame.lumaStride) * height);
    frame.chroma.resize(static_cast<std::size_t>(frame.chromaStride) * ((height + 1) / 2));
    for (std::uint8_t& v : frame.luma)
        v = static_cast<std::uint8_t>(random());
    for (std::uint8_t& v : frame.chroma)
        v = static_cast<std::uint8_t>(random());
    return frame;
}

struct ColourCase {
    int matrix;
    bool fullRange;
};

std::string colourCaseName(const testing::TestParamInfo<ColourCase>& info)
{
    // Indexed by the matrix number, so a case outside 0 to 2 would read past the array.
    const char* matrices[] = {"Bt601", "Bt709", "Bt2020"};
    return std::string(matrices[info.param.matrix]) + (info.param.fullRange ? "Full" : "Limited");
}

class FrameToRgbEveryColour : public testing::TestWithParam<ColourCase> {};

TEST_P(FrameToRgbEveryColour, MatchesTheReferenceForEveryColour)
{
    const ColourCase& c = GetParam();
    // The output has the size of the picture, so nothing is scaled and no colour is skipped.
    expectSameAsReference(everyColour(c.matrix, c.fullRange), 4096, 4096);
}

INSTANTIATE_TEST_SUITE_P(
    , FrameToRgbEveryColour,
    testing::Values(ColourCase{0, false}, ColourCase{0, true}, ColourCase{1, false},
                    ColourCase{1, true}, ColourCase{2, false}, ColourCase{2, true}),
    colourCaseName);

struct GeometryCase {
    int width, height;
    bool wide;
    int rotation;
    double sampleAspect;
    int outWidth, outHeight;
};

class FrameToRgbGeometry : public testing::TestWithParam<GeometryCase> {};

// Runs each geometry through all nine pairs of matrix and transfer, with seeds 7 to 15 so that
// each pair gets its own picture. Transfer 0 takes the reference's standard-range path, 1 and 2
// its tone mapper. Full range is tried with matrix 1 only.
TEST_P(FrameToRgbGeometry, MatchesTheReference)
{
    const GeometryCase& g = GetParam();
    for (int matrix : {0, 1, 2}) {
        for (int transfer : {0, 1, 2}) {
            VideoFrame frame = randomFrame(g.width, g.height, g.wide, 7u + matrix * 3 + transfer);
            frame.matrix = matrix;
            frame.fullRange = matrix == 1;
            frame.transfer = transfer;
            frame.rotation = g.rotation;
            frame.sampleAspect = g.sampleAspect;
            SCOPED_TRACE("matrix " + std::to_string(matrix) + " transfer " + std::to_string(transfer));
            expectSameAsReference(frame, g.outWidth, g.outHeight);
        }
    }
}

// Sizes that stress rounding, bars and turns. 1921 x 1079 into 640 x 640 becomes 640 x 359, with
// 140 black rows above and 141 below. 720 x 576 at 64:45 widens to 1024 and fills its output. A
// rotation of -90 must act as 270. 1280 x 720 into a single pixel gives a height of 0.56, which
// rounds to 1.
INSTANTIATE_TEST_SUITE_P(
    , FrameToRgbGeometry,
    testing::Values(GeometryCase{1920, 1080, false, 0, 1.0, 1920, 1080},
                    GeometryCase{1920, 1080, false, 0, 1.0, 240, 135},
                    GeometryCase{333, 211, false, 0, 1.0, 333, 211},
                    GeometryCase{777, 3, false, 0, 1.0, 777, 600},
                    GeometryCase{1921, 1079, true, 0, 1.0, 640, 640},
                    GeometryCase{720, 576, false, 0, 64.0 / 45.0, 1024, 576},
                    GeometryCase{1080, 1920, false, 90, 1.0, 320, 180},
                    GeometryCase{333, 211, true, 180, 1.0, 1000, 700},
                    GeometryCase{640, 360, false, 270, 0.75, 37, 1001},
                    GeometryCase{3, 3, false, -90, 1.0, 17, 5},
                    GeometryCase{1, 1, true, 0, 1.0, 9, 9},
                    GeometryCase{1280, 720, false, 0, 1.0, 1, 1}));

}  // namespace
