/*
 * Checks computePictureLayout against a table of worked cases: where a picture lands in the
 * output, which part of it is shown, and how it is turned and mirrored. Small builders make the
 * settings and the expected layouts, and nest, as in shown(rect(...), ...), so that a row states
 * just what differs from the defaults. One parameterised test compares the fields of each row, and
 * a separate test covers a rotation near the integer limit.
 */
#include "render/settings/PictureLayout.h"

#include "tests/render/GermanNumbers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <ostream>

using namespace CorvelaneVideo;

namespace {

struct LayoutCase {
    // Serves as the suffix of the test name too, so it must be unique in the table and hold
    // letters and digits.
    const char* name;
    int width, height;
    double sampleAspect;
    int streamRotation;
    ImageSettings settings;
    int outputWidth, outputHeight;
    PictureLayout expected;
};

// GoogleTest finds this overload by argument type; without it a failure would print the raw bytes
// of the case.
void PrintTo(const LayoutCase& c, std::ostream* os) { *os << c.name; }

// An aspect of 0 means no override: the picture keeps the shape given by its size and sample
// aspect.
ImageSettings with(std::int32_t scale, std::int32_t rotation = 0, double aspect = 0.0)
{
    ImageSettings s;
    s.scale = scale;
    s.rotation = rotation;
    s.aspect = aspect;
    return s;
}

// The crops are fractions of the picture cut from each side, so 0.1 at the top removes a tenth of
// the height.
ImageSettings cropped(double left, double top, double right, double bottom, double aspect = 0.0)
{
    ImageSettings s;
    s.cropLeft = left;
    s.cropTop = top;
    s.cropRight = right;
    s.cropBottom = bottom;
    s.aspect = aspect;
    return s;
}

ImageSettings mirrored()
{
    ImageSettings s;
    s.mirrorH = true;
    s.mirrorV = true;
    return s;
}

PictureLayout rect(double x, double y, double w, double h, int rotation = 0)
{
    PictureLayout l;
    l.x = x;
    l.y = y;
    l.width = w;
    l.height = h;
    l.rotation = rotation;
    return l;
}

// Takes positions in the picture, not amounts cut off: a bottom crop of 0.1 is written here as
// 0.9.
PictureLayout shown(PictureLayout l, double left, double top, double right, double bottom)
{
    l.shownLeft = left;
    l.shownTop = top;
    l.shownRight = right;
    l.shownBottom = bottom;
    return l;
}

PictureLayout mirrors(PictureLayout l)
{
    l.mirrorH = true;
    l.mirrorV = true;
    return l;
}

const double nan = std::numeric_limits<double>::quiet_NaN();
const double inf = std::numeric_limits<double>::infinity();

class PictureLayoutTable : public CorvelaneTest::GermanNumbers,
                           public ::testing::WithParamInterface<LayoutCase> {};

TEST_P(PictureLayoutTable, PlacesThePicture)
{
    const LayoutCase& c = GetParam();
    const PictureLayout l = computePictureLayout(c.width, c.height, c.sampleAspect, c.streamRotation,
                                                 c.settings, c.outputWidth, c.outputHeight);
    const PictureLayout& e = c.expected;
    // The table rounds to three decimals, such as -388.889 for -388.888..., so the placement gets
    // a tolerance. The shown fractions are compared almost exactly.
    EXPECT_NEAR(l.x, e.x, 0.01);
    EXPECT_NEAR(l.y, e.y, 0.01);
    EXPECT_NEAR(l.width, e.width, 0.01);
    EXPECT_NEAR(l.height, e.height, 0.01);
    EXPECT_DOUBLE_EQ(l.shownLeft, e.shownLeft);
    EXPECT_DOUBLE_EQ(l.shownTop, e.shownTop);
    EXPECT_DOUBLE_EQ(l.shownRight, e.shownRight);
    EXPECT_DOUBLE_EQ(l.shownBottom, e.shownBottom);
    EXPECT_EQ(l.rotation, e.rotation);
    EXPECT_EQ(l.mirrorH, e.mirrorH);
    EXPECT_EQ(l.mirrorV, e.mirrorV);
}

// Fit scales 1920x1080 by 1000/1920 to 1000x562.5 and centres it at y = (1000 - 562.5) / 2 =
// 218.75. A quarter turn swaps the sides first, while 45 degrees does not. Rotations add up modulo
// 360: 180 + 270 gives 90. The clamped crops 0.4, 0.4, 0.4 and 0 leave 200x600 of a 1000x1000
// picture. An empty picture or output gives a default layout, even with rotation and mirrors set.
INSTANTIATE_TEST_SUITE_P(
    Table, PictureLayoutTable,
    ::testing::Values(
        LayoutCase{"fit", 1920, 1080, 1.0, 0, with(0), 1000, 1000, rect(0, 218.75, 1000, 562.5)},
        LayoutCase{"fill", 1920, 1080, 1.0, 0, with(1), 1000, 1000,
                   rect(-388.889, 0, 1777.778, 1000)},
        LayoutCase{"stretch", 1920, 1080, 1.0, 0, with(2), 1000, 1000, rect(0, 0, 1000, 1000)},
        LayoutCase{"unscaled", 1920, 1080, 1.0, 0, with(3), 1000, 1000,
                   rect(-460, -40, 1920, 1080)},
        LayoutCase{"unknownScaleFits", 1920, 1080, 1.0, 0, with(7), 1000, 1000,
                   rect(0, 218.75, 1000, 562.5)},
        LayoutCase{"streamRotation90", 1920, 1080, 1.0, 90, with(0), 1000, 1000,
                   rect(218.75, 0, 562.5, 1000, 90)},
        LayoutCase{"streamPlusSettingsRotation", 1920, 1080, 1.0, 180, with(0, 270), 1000, 1000,
                   rect(218.75, 0, 562.5, 1000, 90)},
        LayoutCase{"negativeStreamRotation", 1920, 1080, 1.0, -90, with(0), 1000, 1000,
                   rect(218.75, 0, 562.5, 1000, 270)},
        LayoutCase{"rotation720", 1920, 1080, 1.0, 720, with(0, 180), 1000, 1000,
                   rect(0, 218.75, 1000, 562.5, 180)},
        LayoutCase{"oddRotationDoesNotSwap", 1920, 1080, 1.0, 45, with(0), 1000, 1000,
                   rect(0, 218.75, 1000, 562.5, 45)},
        LayoutCase{"sampleAspect16to15", 720, 576, 16.0 / 15.0, 0, with(3), 768, 576,
                   rect(0, 0, 768, 576)},
        LayoutCase{"sampleAspectZero", 720, 576, 0.0, 0, with(3), 720, 576, rect(0, 0, 720, 576)},
        LayoutCase{"sampleAspectNegative", 720, 576, -2.0, 0, with(3), 720, 576,
                   rect(0, 0, 720, 576)},
        LayoutCase{"sampleAspectNaN", 720, 576, nan, 0, with(3), 720, 576, rect(0, 0, 720, 576)},
        LayoutCase{"sampleAspectInfinite", 720, 576, inf, 0, with(3), 720, 576,
                   rect(0, 0, 720, 576)},
        LayoutCase{"aspectOverrideWithCrop", 1000, 1000, 1.0, 0, cropped(0, 0.1, 0, 0.1, 2.35),
                   2350, 1000,
                   shown(rect(0, 0, 2350, 1000), 0, 0.1, 1, 0.9)},
        LayoutCase{"aspectOverrideUnscaled", 1000, 1000, 1.0, 0, [] {
                       // The override shapes the part left after cropping: 1000x800 keeps its
                       // height and becomes 800 * 2.35 = 1880 wide. Centred in 2000x1000, that
                       // starts at x = 60 and y = 100.
                       ImageSettings s = cropped(0, 0.1, 0, 0.1, 2.35);
                       s.scale = ImageSettings::ScaleUnscaled;
                       return s;
                   }(),
                   2000, 1000, shown(rect(60, 100, 1880, 800), 0, 0.1, 1, 0.9)},
        LayoutCase{"cropsClampedTo04", 1000, 1000, 1.0, 0, cropped(0.5, 0.45, 0.9, -0.3), 200,
                   1000, shown(rect(0, 200, 200, 600), 0.4, 0.4, 0.6, 1.0)},
        LayoutCase{"cropNaNCountsAsNone", 1000, 500, 1.0, 0, cropped(nan, 0, 0, 0), 1000, 500,
                   rect(0, 0, 1000, 500)},
        LayoutCase{"mirrorsCopied", 100, 100, 1.0, 0, mirrored(), 100, 100,
                   mirrors(rect(0, 0, 100, 100))},
        LayoutCase{"zeroWidthPicture", 0, 1080, 1.0, 90, mirrored(), 1000, 1000, PictureLayout{}},
        LayoutCase{"zeroHeightOutput", 1920, 1080, 1.0, 90, mirrored(), 1000, 0, PictureLayout{}},
        LayoutCase{"negativeOutput", 1920, 1080, 1.0, 0, with(0), -5, 100, PictureLayout{}}),
    [](const ::testing::TestParamInfo<LayoutCase>& info) { return std::string(info.param.name); });

TEST(PictureLayout, ExtremeStreamRotationDoesNotOverflow)
{
    // Adding 270 to the largest int would overflow, so the expected value is worked out in long
    // long: the remainders 127 and 270 make 397, which wraps to 37.
    ImageSettings s = with(0, 270);
    const PictureLayout l = computePictureLayout(16, 9, 1.0, std::numeric_limits<int>::max(), s, 16, 9);
    EXPECT_GE(l.rotation, 0);
    EXPECT_LT(l.rotation, 360);
    EXPECT_EQ(l.rotation, static_cast<int>((2147483647LL + 270) % 360));
}

}  // namespace
