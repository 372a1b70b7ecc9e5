/*
 * Checks the constants handed to the shaders without using a GPU. The table test compares a whole
 * picture block float by float, which fixes the memory layout as well as the values, while the
 * other tests look at named registers to tie single inputs to their places. Both pictures and
 * overlays use the same block, with positions given in clip space from -1 to 1 and y pointing up.
 */
#include "render/presenter/RegisterBlock.h"

#include "tests/support/TestFrames.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>

using namespace CorvelaneVideo;

namespace {

// Copies the block as raw memory, so it must be plain data of at most 32 floats (128 bytes); a
// larger one would write past the array.
std::array<float, 32> floatsOf(const RegisterBlock& block)
{
    std::array<float, 32> values{};
    std::memcpy(values.data(), &block, sizeof block);
    return values;
}

struct BlockCase {
    const char* name;
    bool tenBit;
    bool fullRange;
    std::array<float, 32> expected;
};

void PrintTo(const BlockCase& c, std::ostream* os) { *os << c.name; }

class RegisterBlockBytes : public ::testing::TestWithParam<BlockCase> {};

// A 1920 x 1080 picture fitted into 1000 x 1000, BT.2020 PQ, neutral settings, SDR output.
TEST_P(RegisterBlockBytes, HoldTheirDesignedValues)
{
    VideoFrame frame = CorvelaneTest::uniformFrame(1920, 1080, {16, 128, 128}, GetParam().tenBit);
    frame.fullRange = GetParam().fullRange;
    frame.matrix = VideoFrame::MatrixBt2020;
    frame.transfer = VideoFrame::TransferPq;
    PictureLayout layout;
    layout.x = 0;
    // The fit scales 1920 to 1000, which makes the height 562.5 and leaves (1000 - 562.5) / 2 =
    // 218.75 above. In clip space the top becomes 1 - 2 * 218.75 / 1000 = 0.5625 and the bottom
    // -0.5625.
    layout.y = 218.75;
    layout.width = 1000;
    layout.height = 562.5;
    // Reaches the block as a count of quarter turns: 270 degrees is the 3 in the fifth float.
    layout.rotation = 270;
    const RegisterBlock block = pictureRegisters(frame, layout, ImageSettings{}, 1000, 1000, false);
    const std::array<float, 32> values = floatsOf(block);
    for (std::size_t i = 0; i < values.size(); ++i)
        EXPECT_FLOAT_EQ(values[i], GetParam().expected[i]) << "float " << i << " (byte " << 4 * i << ")";
}

// Limited range subtracts black (16 of 255, or 64 of 1023) and stretches luma by 255 / 219 and
// chroma by 255 / 224, or their 10-bit counterparts; full range leaves both alone. The factor
// 65535 / 65472 suits 10-bit codes kept in the upper bits of 16-bit samples: 1023 * 64 is 65472,
// which must read as 1.
INSTANTIATE_TEST_SUITE_P(
    Table, RegisterBlockBytes,
    ::testing::Values(
        BlockCase{"limited8", false, false,
                  {-1, 0.5625f, 1, -0.5625f,  3, 16.f / 255, 255.f / 219, 255.f / 224,
                   128.f / 255, 0.2627f, 0.0593f, 1,  1, 1.6f, 0, 0,  0, 1, 1, 1,
                   0, 0, 1.f / 1920, 1.f / 1080,  0, 0, 1, 1,  0, 0, 0, 0}},
        BlockCase{"full8", false, true,
                  {-1, 0.5625f, 1, -0.5625f,  3, 0, 1, 1,  128.f / 255, 0.2627f, 0.0593f, 1,  1, 1.6f, 0, 0,
                   0, 1, 1, 1,  0, 0, 1.f / 1920, 1.f / 1080,  0, 0, 1, 1,  0, 0, 0, 0}},
        BlockCase{"limited10", true, false,
                  {-1, 0.5625f, 1, -0.5625f,  3, 64.f / 1023, 1023.f / 876, 1023.f / 896,
                   512.f / 1023, 0.2627f, 0.0593f, 65535.f / 65472,  1, 1.6f, 0, 0,  0, 1, 1, 1,
                   0, 0, 1.f / 1920, 1.f / 1080,  0, 0, 1, 1,  0, 0, 0, 0}},
        BlockCase{"full10", true, true,
                  {-1, 0.5625f, 1, -0.5625f,  3, 0, 1, 1,  512.f / 1023, 0.2627f, 0.0593f, 65535.f / 65472,
                   1, 1.6f, 0, 0,  0, 1, 1, 1,  0, 0, 1.f / 1920, 1.f / 1080,  0, 0, 1, 1,  0, 0, 0, 0}}),
    [](const ::testing::TestParamInfo<BlockCase>& info) { return std::string(info.param.name); });

// Inputs are mostly distinct and not neutral, so a value that landed in the wrong register would
// be noticed.
TEST(RegisterBlock, SettingsGeometryAndHdrOutputReachTheirRegisters)
{
    VideoFrame frame = CorvelaneTest::uniformFrame(8, 4, {16, 128, 128});
    frame.matrix = 7;  // any value but 0 and 2 is BT.709
    ImageSettings s;
    s.brightness = 0.25;
    s.contrast = 1.25;
    s.saturation = 0.5;
    s.gamma = 0.05;  // kept at 0.1 at least
    s.temperature = -0.5;
    s.sharpness = 0.75;
    PictureLayout layout;
    layout.width = 10;
    layout.height = 10;
    layout.shownLeft = 0.1;
    layout.shownTop = 0.2;
    layout.shownRight = 0.7;
    layout.shownBottom = 0.6;
    layout.rotation = 90;
    layout.mirrorH = true;
    const RegisterBlock p = pictureRegisters(frame, layout, s, 10, 10, true);
    EXPECT_FLOAT_EQ(p.a.x, 1);
    EXPECT_FLOAT_EQ(p.b.y, 0.2126f);
    EXPECT_FLOAT_EQ(p.b.z, 0.0722f);
    EXPECT_FLOAT_EQ(p.hdr.x, 0);
    EXPECT_FLOAT_EQ(p.hdr.z, 1);
    EXPECT_FLOAT_EQ(p.adj1.x, 0.25f);
    EXPECT_FLOAT_EQ(p.adj1.y, 1.25f);
    EXPECT_FLOAT_EQ(p.adj1.z, 0.5f);
    EXPECT_FLOAT_EQ(p.adj1.w, 0.1f);
    EXPECT_FLOAT_EQ(p.adj2.x, -0.5f);
    EXPECT_FLOAT_EQ(p.adj2.y, 0.75f);
    // One source pixel in texture coordinates, taken from the 8 by 4 frame and not from the 10 by
    // 10 target.
    EXPECT_FLOAT_EQ(p.adj2.z, 1.f / 8);
    EXPECT_FLOAT_EQ(p.adj2.w, 1.f / 4);
    EXPECT_FLOAT_EQ(p.uvr.x, 0.1f);
    EXPECT_FLOAT_EQ(p.uvr.w, 0.6f);
    EXPECT_FLOAT_EQ(p.geo.x, 1);
    EXPECT_FLOAT_EQ(p.geo.y, 0);
    EXPECT_FLOAT_EQ(p.geo.z, 1);
    EXPECT_FLOAT_EQ(p.rect.x, -1);
    // The layout is 10 high in a target 10 high, so the bottom edge is 1 - 2 * 10 / 10 = -1.
    EXPECT_FLOAT_EQ(p.rect.w, -1);

    frame.matrix = VideoFrame::MatrixBt601;
    EXPECT_FLOAT_EQ(pictureRegisters(frame, layout, ImageSettings{}, 10, 10, false).b.y, 0.299f);
    EXPECT_FLOAT_EQ(pictureRegisters(frame, layout, ImageSettings{}, 10, 10, false).geo.z, 0);
}

TEST(RegisterBlock, OverlayRegistersHoldOnlyRectShownPartAndHdrOutput)
{
    // Compares the entire block exactly, so registers that only a picture needs must be zero and
    // not left over or unset.
    const std::array<float, 32> full = floatsOf(overlayRegisters(0, 0, 640, 360, 640, 360, true));
    const std::array<float, 32> expected = {-1, 1, 1, -1,  0, 0, 0, 0,  0, 0, 0, 0,  0, 0, 1, 0,
                                            0, 0, 0, 0,  0, 0, 0, 0,  0, 0, 1, 1,  0, 0, 0, 0};
    EXPECT_EQ(full, expected);
    // This overlay reaches past the left and bottom edges, and its rectangle must not be clamped:
    // the bottom at 300 + 120 = 420 of 360 gives about -1.33. Clamping the corners alone would
    // squeeze the image instead of cutting it.
    const RegisterBlock corner = overlayRegisters(-10, 300, 20, 120, 640, 360, false);
    EXPECT_FLOAT_EQ(corner.rect.x, 2.f * -10 / 640 - 1);
    EXPECT_FLOAT_EQ(corner.rect.y, 1 - 2.f * 300 / 360);
    EXPECT_FLOAT_EQ(corner.rect.z, 2.f * 10 / 640 - 1);
    EXPECT_FLOAT_EQ(corner.rect.w, 1 - 2.f * 420 / 360);
    EXPECT_FLOAT_EQ(corner.hdr.z, 0);
}

}  // namespace
