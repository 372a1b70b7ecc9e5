/*
 * Draws small synthetic frames through the presenter and reads single pixels back to check colour,
 * geometry and layering. Source codes go two ways: frameOf turns them into a frame for the
 * presenter, while oraclePixel computes the expected colour from the same values, and both must
 * agree within a code or two. Some tests use written-out numbers instead, so an error shared by
 * presenter and oracle would still show. The device has to exist before a frame is uploaded; later
 * setter calls are expected to show in the back buffer without another upload.
 */
#include "render/presenter/D3D11Presenter.h"

#include "render/overlay/OverlayImage.h"
#include "render/settings/ImageSettings.h"
#include "tests/render/PixelOracle.h"
#include "tests/render/PresenterRig.h"
#include "tests/support/TestFrames.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

using namespace CorvelaneVideo;
using namespace CorvelaneTest;

namespace {

// Range, matrix and transfer are copied from the source so that the presenter decodes by the same
// description the oracle calculates from. The size matters only for fitting, as the picture is one
// flat colour.
VideoFrame frameOf(const OracleSource& s, int size = 16)
{
    VideoFrame frame = uniformFrame(size, size, s.codes, s.tenBit);
    frame.fullRange = s.fullRange;
    frame.matrix = s.matrix;
    frame.transfer = s.transfer;
    return frame;
}

struct ColourCase {
    std::string name;
    OracleSource source;
    ImageSettings settings;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// ColourCase; without it a failure would dump the raw bytes of the parameter.
void PrintTo(const ColourCase& c, std::ostream* os) { *os << c.name; }

// Sources are filled by position: codes, ten-bit flag, full-range flag, matrix, transfer. Matrix 0
// goes with the BT.601 weights, 1 with BT.709 and 2 with BT.2020; transfer 1 is used for PQ and 2
// for HLG. Values left out take the defaults of OracleSource.
std::vector<ColourCase> colourCases()
{
    std::vector<ColourCase> cases;
    cases.push_back({"limited709Black", {{16, 128, 128}}, {}});
    cases.push_back({"limited709White", {{235, 128, 128}}, {}});
    cases.push_back({"full709White", {{255, 128, 128}, false, true}, {}});
    cases.push_back({"limited10White", {{940, 512, 512}, true}, {}});
    // The weights kr and kb encode the bar, while the matrix number tells the presenter which
    // weights to undo. The two must belong together in a row, or the bar decodes to another
    // colour.
    const struct {
        const char* name;
        int matrix;
        double kr, kb;
    } matrices[] = {{"601", 0, 0.299, 0.114}, {"709", 1, 0.2126, 0.0722}, {"2020", 2, 0.2627, 0.0593}};
    const struct {
        const char* name;
        double r, g, b;
    } bars[] = {{"White", 1, 1, 1}, {"Yellow", 1, 1, 0}, {"Cyan", 0, 1, 1}, {"Green", 0, 1, 0},
                {"Magenta", 1, 0, 1}, {"Red", 1, 0, 0}, {"Blue", 0, 0, 1}};
    for (const auto& m : matrices) {
        for (const auto& bar : bars) {
            for (int bits : {8, 10}) {
                // Bars are at 75 percent, so yellow is encoded from (0.75, 0.75, 0). That keeps
                // every channel off the upper limit, where clipping could hide a wrong matrix.
                OracleSource s{limitedYcc(0.75 * bar.r, 0.75 * bar.g, 0.75 * bar.b, m.kr, m.kb, bits), bits == 10,
                               false, m.matrix, 0};
                // The parts join to names such as bars601Yellow10. GoogleTest needs them unique
                // and made of letters, digits or underscores, so matrix, bar and depth all have to
                // appear.
                cases.push_back({std::string("bars") + m.name + bar.name + std::to_string(bits), s, {}});
            }
        }
    }
    // Limited-range luma for a PQ signal of 0.58: 16 + 127.02 rounds to 143. The 10-bit twin below
    // uses 64 + 508.08, which rounds to 572, and the HLG signal of 0.75 gives 180.
    const int pqGrey = static_cast<int>(std::lround(16 + 219 * 0.58));
    cases.push_back({"pqGrey", {{pqGrey, 128, 128}, false, false, 2, 1}, {}});
    cases.push_back({"pqGrey10", {{static_cast<int>(std::lround(64 + 876 * 0.58)), 512, 512}, true, false, 2, 1}, {}});
    cases.push_back({"hlgGrey", {{static_cast<int>(std::lround(16 + 219 * 0.75)), 128, 128}, false, false, 2, 2}, {}});
    // A bright saturated red: above 1 after the curve, so it fades towards white.
    cases.push_back({"pqHighlight", {limitedYcc(0.9, 0.3, 0.3, 0.2627, 0.0593, 10), true, false, 2, 1}, {}});
    cases.push_back({"hlgHighlight", {limitedYcc(1.0, 0.6, 0.2, 0.2627, 0.0593, 10), true, false, 2, 2}, {}});
    // Several settings are changed at once, on a colour with three different channels, so the
    // order in which they are applied counts as well as each value.
    ImageSettings adjusted;
    adjusted.brightness = 0.05;
    adjusted.contrast = 1.2;
    adjusted.saturation = 1.4;
    adjusted.gamma = 1.3;
    adjusted.temperature = 0.5;
    cases.push_back({"adjustments", {limitedYcc(0.6, 0.4, 0.2, 0.2126, 0.0722)}, adjusted});
    ImageSettings cool;
    cool.temperature = -0.8;
    cool.saturation = 0.3;
    cases.push_back({"coolAndGrey", {limitedYcc(0.3, 0.5, 0.7, 0.2126, 0.0722)}, cool});
    return cases;
}

// PresenterTest already derives from testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class PresenterColours : public PresenterTest, public ::testing::WithParamInterface<ColourCase> {};

TEST_P(PresenterColours, MatchTheOracle)
{
    PresenterRig rig;
    ASSERT_TRUE(rig.create(16, 16));
    const ColourCase& c = GetParam();
    rig.presenter().setImageSettings(c.settings);
    ASSERT_TRUE(rig.presenter().uploadFrame(frameOf(c.source)));
    // The last argument selects the expectation for standard output; the HDR test passes true.
    const OracleRgb want = oraclePixel(c.source, c.settings, false);
    const int tolerance = c.source.tenBit ? 2 : 1;
    const Pixel got = rig.pixel(8, 8);
    EXPECT_NEAR(got.r, codeOf(want.r, 8), tolerance);
    EXPECT_NEAR(got.g, codeOf(want.g, 8), tolerance);
    EXPECT_NEAR(got.b, codeOf(want.b, 8), tolerance);
    EXPECT_EQ(got.a, 255);
}

INSTANTIATE_TEST_SUITE_P(Table, PresenterColours, ::testing::ValuesIn(colourCases()),
                         [](const ::testing::TestParamInfo<ColourCase>& info) { return info.param.name; });

// Checks against fixed codes without asking the oracle. Neutral chroma must also give exactly
// equal channels, which a tolerance on each channel alone would not prove.
TEST_F(PresenterTest, KnownEndsAndGreys)
{
    PresenterRig rig;
    ASSERT_TRUE(rig.create(16, 16));
    // EXPECT is used here because ASSERT returns without a value, which does not compile in a
    // lambda that returns a code.
    auto grey = [&](const OracleSource& s) {
        EXPECT_TRUE(rig.presenter().uploadFrame(frameOf(s)));
        const Pixel p = rig.pixel(8, 8);
        EXPECT_EQ(p.r, p.g);
        EXPECT_EQ(p.g, p.b);
        return p.g;
    };
    EXPECT_EQ(grey({{16, 128, 128}}), 0);
    EXPECT_EQ(grey({{235, 128, 128}}), 255);
    // Luma 143 under PQ and 180 under HLG are both expected to land near code 241, below full
    // white, which leaves room for brighter highlights.
    EXPECT_NEAR(grey({{static_cast<int>(std::lround(16 + 219 * 0.58)), 128, 128}, false, false, 2, 1}), 241, 1);
    EXPECT_NEAR(grey({{static_cast<int>(std::lround(16 + 219 * 0.75)), 128, 128}, false, false, 2, 2}), 241, 1);
}

TEST_F(PresenterTest, HighlightsFadeTowardsWhite)
{
    PresenterRig rig;
    ASSERT_TRUE(rig.create(16, 16));
    ASSERT_TRUE(rig.presenter().uploadFrame(frameOf({limitedYcc(0.9, 0.3, 0.3, 0.2627, 0.0593, 10), true, false, 2, 1})));
    const Pixel p = rig.pixel(8, 8);
    EXPECT_GE(p.r, 250);
    EXPECT_GT(p.g, 100);  // a plain clip would leave green near 0
}

struct HdrCase {
    std::string name;
    OracleSource source;
    ImageSettings settings;
};

void PrintTo(const HdrCase& c, std::ostream* os) { *os << c.name; }

class PresenterHdrColours : public PresenterTest, public ::testing::WithParamInterface<HdrCase> {};

// Here the back buffer holds 10-bit PQ codes, so the wanted values are scaled to 10 bits and
// opaque alpha reads 3, the largest 2-bit value. The hdrOutput check comes first, since on a
// standard chain the comparison would be meaningless.
TEST_P(PresenterHdrColours, ScanOutPqAsTheOracleSays)
{
    PresenterRig rig(hdrDisplay());
    ASSERT_TRUE(rig.create(16, 16));
    ASSERT_TRUE(rig.hdrOutput());
    rig.presenter().setImageSettings(GetParam().settings);
    ASSERT_TRUE(rig.presenter().uploadFrame(frameOf(GetParam().source)));
    const OracleRgb want = oraclePixel(GetParam().source, GetParam().settings, true);
    const Pixel got = rig.pixel(8, 8);
    EXPECT_NEAR(got.r, codeOf(want.r, 10), 2);
    EXPECT_NEAR(got.g, codeOf(want.g, 10), 2);
    EXPECT_NEAR(got.b, codeOf(want.b, 10), 2);
    EXPECT_EQ(got.a, 3);
}

// Each value is far from neutral (0 for brightness and temperature, 1 for contrast, saturation and
// gamma), so a setting that leaked into HDR output would move the pixel well past the tolerance.
ImageSettings strongAdjustments()
{
    ImageSettings s;
    s.brightness = 0.3;
    s.contrast = 1.5;
    s.saturation = 0;
    s.gamma = 2;
    s.temperature = 1;
    return s;
}

INSTANTIATE_TEST_SUITE_P(
    Table, PresenterHdrColours,
    ::testing::Values(
        HdrCase{"sdrWhite", {{235, 128, 128}}, {}},
        HdrCase{"sdr709Red", {limitedYcc(0.75, 0, 0, 0.2126, 0.0722)}, {}},
        HdrCase{"sdr601RedNotConverted", {limitedYcc(0.75, 0, 0, 0.299, 0.114), false, false, 0, 0}, {}},
        HdrCase{"pq2020", {limitedYcc(0.6, 0.5, 0.3, 0.2627, 0.0593, 10), true, false, 2, 1}, {}},
        HdrCase{"hlg2020", {limitedYcc(0.6, 0.5, 0.3, 0.2627, 0.0593, 10), true, false, 2, 2}, {}},
        HdrCase{"adjustmentsIgnored", {limitedYcc(0.5, 0.4, 0.3, 0.2126, 0.0722)}, strongAdjustments()}),
    [](const ::testing::TestParamInfo<HdrCase>& info) { return info.param.name; });

// Pins SDR white to 203 nits in HDR output. The last check ties pqCode to the same number, because
// other tests build their expectations on it.
TEST_F(PresenterTest, HdrOutputSdrWhiteIsPqCode594)
{
    PresenterRig rig(hdrDisplay());
    ASSERT_TRUE(rig.create(16, 16));
    ASSERT_TRUE(rig.presenter().uploadFrame(frameOf({{235, 128, 128}})));
    const Pixel p = rig.pixel(3, 3);
    EXPECT_NEAR(p.r, 594, 1);
    EXPECT_NEAR(p.g, 594, 1);
    EXPECT_NEAR(p.b, 594, 1);
    EXPECT_EQ(pqCode(203), 594);
}

TEST_F(PresenterTest, HdrOutputConvertsBt709RedToBt2020)
{
    PresenterRig rig(hdrDisplay());
    ASSERT_TRUE(rig.create(16, 16));
    ASSERT_TRUE(rig.presenter().uploadFrame(frameOf({limitedYcc(1, 0, 0, 0.2126, 0.0722)})));
    const Pixel converted = rig.pixel(8, 8);
    // BT.709 red in BT.2020 has green and blue: 0.0691 and 0.0164 of 203 nits.
    EXPECT_NEAR(converted.g, pqCode(0.0691 * 203), 2);
    EXPECT_NEAR(converted.b, pqCode(0.0164 * 203), 2);
    // The same red encoded with BT.601 weights and marked matrix 0 must keep its primaries, so
    // green stays near code 0. For BT.709 above, green was the PQ code of about 14 nits (0.0691 *
    // 203).
    ASSERT_TRUE(rig.presenter().uploadFrame(frameOf({limitedYcc(1, 0, 0, 0.299, 0.114), false, false, 0, 0})));
    EXPECT_NEAR(rig.pixel(8, 8).g, 0, 2);
}

// A frame with a bright vertical bar in its middle columns: sharpening rings beside it.
VideoFrame barFrame()
{
    // In the order top-left, top-right, bottom-left, bottom-right this makes the left half 60 and
    // the right half 180. The one edge lies between columns 7 and 8, so the tests probe column 7,
    // the last dark one.
    const Ycc halves[4] = {{60, 128, 128}, {180, 128, 128}, {60, 128, 128}, {180, 128, 128}};
    return quadrantFrame(16, 16, halves);
}

// The edge frame is grey and partly dark, so brightness, contrast, gamma or temperature would
// visibly change the probed pixel if they were applied. Sharpness must still act, which shows that
// HDR output does not simply drop the whole settings object.
TEST_F(PresenterTest, HdrOutputIgnoresColourAdjustmentsButNotSharpness)
{
    PresenterRig rig(hdrDisplay());
    ASSERT_TRUE(rig.create(16, 16));
    ASSERT_TRUE(rig.presenter().uploadFrame(barFrame()));
    const Pixel plain = rig.pixel(7, 8);
    rig.presenter().setImageSettings(strongAdjustments());
    EXPECT_EQ(rig.pixel(7, 8).r, plain.r);
    ImageSettings sharp;
    sharp.sharpness = 1;
    rig.presenter().setImageSettings(sharp);
    // Nothing is uploaded or redrawn between the setter and this read, so setImageSettings has to
    // render the current frame again itself.
    EXPECT_LT(rig.pixel(7, 8).r, plain.r - 10);  // the dark side of the edge gets darker
}

TEST_F(PresenterTest, SharpnessActsOnStandardOutputAndNeutralSettingsSkipAdjustments)
{
    PresenterRig rig;
    ASSERT_TRUE(rig.create(16, 16));
    ASSERT_TRUE(rig.presenter().uploadFrame(barFrame()));
    const Pixel plain = rig.pixel(7, 8);
    ImageSettings sharp;
    sharp.sharpness = 1;
    rig.presenter().setImageSettings(sharp);
    EXPECT_LT(rig.pixel(7, 8).r, plain.r - 10);
    // Going back to neutral settings must restore the exact earlier code, with no tolerance, so no
    // trace of the sharpening may remain.
    rig.presenter().setImageSettings(ImageSettings{});
    EXPECT_EQ(rig.pixel(7, 8).r, plain.r);
}

// Stream and settings rotation add up, clockwise for positive angles. With 90 degrees the top-left
// corner shows source quadrant 2, the former bottom-left. Adding 180 makes 270, which gives the
// same corners as -90.
struct TurnCase {
    std::string name;
    int streamRotation;
    int settingsRotation;
    bool mirrorH, mirrorV;
    int corners[4];  // source quadrant shown top-left, top-right, bottom-left, bottom-right
};

void PrintTo(const TurnCase& c, std::ostream* os) { *os << c.name; }

class PresenterTurns : public PresenterTest, public ::testing::WithParamInterface<TurnCase> {};

TEST_P(PresenterTurns, RotateAndMirrorAFourQuadrantPicture)
{
    PresenterRig rig;
    ASSERT_TRUE(rig.create(16, 16));
    // Quadrant i has luma 16 + 60 i: grey levels 0, 70, 140, 209.
    const Ycc quadrants[4] = {{16, 128, 128}, {76, 128, 128}, {136, 128, 128}, {196, 128, 128}};
    VideoFrame frame = quadrantFrame(16, 16, quadrants);
    frame.rotation = GetParam().streamRotation;
    ImageSettings s;
    s.rotation = GetParam().settingsRotation;
    s.mirrorH = GetParam().mirrorH;
    s.mirrorV = GetParam().mirrorV;
    rig.presenter().setImageSettings(s);
    ASSERT_TRUE(rig.presenter().uploadFrame(frame));
    // Each probe lies well inside its 8 by 8 quadrant, away from the seams where filtering may mix
    // neighbours. Frame and target are both square, so quarter turns still fill the target.
    const int probes[4][2] = {{3, 3}, {12, 3}, {3, 12}, {12, 12}};
    for (int i = 0; i < 4; ++i) {
        // Undoes the limited-range luma of quadrant i: for quadrant 1, 60 / 219 of 255 is about
        // 70.
        const int expected = codeOf(60.0 * GetParam().corners[i] / 219.0, 8);
        EXPECT_NEAR(rig.pixel(probes[i][0], probes[i][1]).g, expected, 1) << "corner " << i;
    }
}

// The last case fixes the order of operations. Turning first gives {2, 0, 3, 1}, and swapping left
// and right then gives {0, 2, 1, 3}; mirroring before the turn would give {3, 1, 2, 0}.
INSTANTIATE_TEST_SUITE_P(Table, PresenterTurns,
                         ::testing::Values(TurnCase{"upright", 0, 0, false, false, {0, 1, 2, 3}},
                                           TurnCase{"stream90", 90, 0, false, false, {2, 0, 3, 1}},
                                           TurnCase{"settings180", 0, 180, false, false, {3, 2, 1, 0}},
                                           TurnCase{"stream90settings180", 90, 180, false, false, {1, 3, 0, 2}},
                                           TurnCase{"streamMinus90", -90, 0, false, false, {1, 3, 0, 2}},
                                           TurnCase{"mirrorH", 0, 0, true, false, {1, 0, 3, 2}},
                                           TurnCase{"mirrorV", 0, 0, false, true, {2, 3, 0, 1}},
                                           // Mirroring applies to the picture as the viewer sees it.
                                           TurnCase{"stream90mirrorH", 90, 0, true, false, {0, 2, 1, 3}}),
                         [](const ::testing::TestParamInfo<TurnCase>& info) { return info.param.name; });

// A 16 by 16 picture in a 32 by 16 target leaves 8 black columns on each side and fills columns 8
// to 23. The bars must be opaque too, hence the alpha check.
TEST_F(PresenterTest, LetterboxIsBlackAroundTheFittedPicture)
{
    PresenterRig rig;
    ASSERT_TRUE(rig.create(32, 16));
    ASSERT_TRUE(rig.presenter().uploadFrame(frameOf({{235, 128, 128}}, 16)));
    EXPECT_EQ(rig.pixel(2, 8).g, 0);
    EXPECT_EQ(rig.pixel(29, 8).g, 0);
    EXPECT_EQ(rig.pixel(16, 8).g, 255);
    EXPECT_EQ(rig.pixel(2, 8).a, 255);
}

// Builds tightly packed pixels in B, G, R, A byte order with no row padding. Colours are stored as
// given, so a caller wanting partial alpha must pass premultiplied values.
OverlayImage solidImage(int width, int height, std::uint8_t b, std::uint8_t g, std::uint8_t r, std::uint8_t a)
{
    OverlayImage image;
    image.width = width;
    image.height = height;
    for (int i = 0; i < width * height; ++i)
        image.pixels.insert(image.pixels.end(), {b, g, r, a});
    return image;
}

TEST_F(PresenterTest, OverlayIsClippedAtTheEdgeAndBlendedPremultiplied)
{
    PresenterRig rig;
    ASSERT_TRUE(rig.create(16, 16));
    ASSERT_TRUE(rig.presenter().uploadFrame(frameOf({{235, 128, 128}})));
    const OverlayImage red = solidImage(8, 8, 0, 0, 255, 255);
    // At -4,-4 only the lower right quarter of the 8 by 8 image is left, covering pixels 0 to 3
    // both ways; pixel 4,4 is the first one outside it.
    rig.presenter().setOverlay(&red, -4, -4);
    EXPECT_EQ(rig.pixel(0, 0).r, 255);
    EXPECT_EQ(rig.pixel(0, 0).g, 0);
    EXPECT_EQ(rig.pixel(3, 3).g, 0);
    EXPECT_EQ(rig.pixel(4, 4).g, 255);

    // Half-covering black: premultiplied (0, 0, 0, 128) over white leaves about half.
    const OverlayImage shade = solidImage(4, 4, 0, 0, 0, 128);
    rig.presenter().setOverlay(&shade, 12, 12);
    // White keeps 1 - 128 / 255 of its 255, which is 127.
    EXPECT_NEAR(rig.pixel(14, 14).g, 127, 1);
    EXPECT_EQ(rig.pixel(0, 0).g, 255);  // the first overlay is gone

    const long before = rig.presents();
    // At x = 16 the image begins one column past the last visible one. The call must still present
    // exactly once, because removing the previous overlay changes the picture.
    rig.presenter().setOverlay(&red, 16, 0);  // wholly outside: not drawn
    EXPECT_EQ(rig.presents(), before + 1);
    EXPECT_EQ(rig.pixel(15, 0).g, 255);
    rig.presenter().setOverlay(&red, 0, -8);
    EXPECT_EQ(rig.pixel(0, 0).g, 255);
    rig.presenter().setOverlay(nullptr, 0, 0);
    EXPECT_EQ(rig.pixel(14, 14).g, 255);
}

// Red covers pixels 0 to 7 and blue 4 to 11, so 6,6 lies in both and shows which is on top, while
// 10,10 lies only in blue. Each layer is then removed while the other stays, to show that neither
// setter clears the other's image.
TEST_F(PresenterTest, MessageOverlayIsDrawnOverTheOverlayAndGoesOnItsOwn)
{
    PresenterRig rig;
    ASSERT_TRUE(rig.create(16, 16));
    ASSERT_TRUE(rig.presenter().uploadFrame(frameOf({{235, 128, 128}})));
    const OverlayImage red = solidImage(8, 8, 0, 0, 255, 255);
    const OverlayImage blue = solidImage(8, 8, 255, 0, 0, 255);
    rig.presenter().setOverlay(&red, 0, 0);
    rig.presenter().setMessageOverlay(&blue, 4, 4);
    EXPECT_EQ(rig.pixel(2, 2).r, 255);
    EXPECT_EQ(rig.pixel(6, 6).b, 255);
    EXPECT_EQ(rig.pixel(6, 6).r, 0);
    EXPECT_EQ(rig.pixel(10, 10).b, 255);
    rig.presenter().setMessageOverlay(nullptr, 0, 0);
    EXPECT_EQ(rig.pixel(6, 6).r, 255);
    EXPECT_EQ(rig.pixel(10, 10).g, 255);
    rig.presenter().setMessageOverlay(&blue, 8, 8);
    rig.presenter().setOverlay(nullptr, 0, 0);
    EXPECT_EQ(rig.pixel(2, 2).g, 255);
    EXPECT_EQ(rig.pixel(12, 12).b, 255);
}

// A subtitle image has to match the back buffer in width and height. One that is a single column
// short must be left out rather than stretched, and must neither leave the previous subtitle
// showing nor stop the other layers.
TEST_F(PresenterTest, SubtitleImageOfAnotherSizeIsNotDrawnButPictureAndOverlayAre)
{
    PresenterRig rig;
    ASSERT_TRUE(rig.create(16, 16));
    ASSERT_TRUE(rig.presenter().uploadFrame(frameOf({{235, 128, 128}})));
    const OverlayImage subtitle = solidImage(16, 16, 255, 0, 0, 255);
    rig.presenter().setSubtitleImage(&subtitle);
    EXPECT_EQ(rig.pixel(8, 8).b, 255);
    EXPECT_EQ(rig.pixel(8, 8).g, 0);

    const OverlayImage wrong = solidImage(15, 16, 255, 0, 0, 255);
    const OverlayImage corner = solidImage(2, 2, 0, 0, 255, 255);
    rig.presenter().setSubtitleImage(&wrong);
    rig.presenter().setOverlay(&corner, 0, 0);
    EXPECT_EQ(rig.pixel(8, 8).g, 255);
    EXPECT_EQ(rig.pixel(0, 0).r, 255);
    EXPECT_EQ(rig.pixel(0, 0).g, 0);

    // An image whose bytes fall short of its size is never uploaded.
    OverlayImage shortImage = subtitle;
    // Takes away one pixel: 1020 bytes remain of the 1024 that 16 by 16 needs, while width and
    // height still match the target.
    shortImage.pixels.resize(shortImage.pixels.size() - 4);
    rig.presenter().setSubtitleImage(&shortImage);
    EXPECT_EQ(rig.pixel(8, 8).g, 255);

    rig.presenter().setSubtitleImage(nullptr);
    EXPECT_EQ(rig.pixel(8, 8).g, 255);
}

TEST_F(PresenterTest, SubtitleImageFollowsAResizeOnlyOnceRepaintedAtTheNewSize)
{
    PresenterRig rig;
    ASSERT_TRUE(rig.create(16, 16));
    ASSERT_TRUE(rig.presenter().uploadFrame(frameOf({{235, 128, 128}})));
    const OverlayImage blue16 = solidImage(16, 16, 255, 0, 0, 255);
    rig.presenter().setSubtitleImage(&blue16);
    rig.presenter().resize(24, 16);
    // After the resize the 16-wide subtitle no longer matches. The picture now fills columns 4 to
    // 19, so white at column 12 proves that the old image is not drawn.
    rig.presenter().redraw();
    EXPECT_EQ(rig.backBuffer().width, 24u);
    EXPECT_EQ(rig.pixel(12, 8).g, 255);
    const OverlayImage blue24 = solidImage(24, 16, 255, 0, 0, 255);
    rig.presenter().setSubtitleImage(&blue24);
    EXPECT_EQ(rig.pixel(12, 8).g, 0);
    // Column 1 lies in the letterbox, so subtitles must cover the whole target and not just the
    // picture.
    EXPECT_EQ(rig.pixel(1, 8).b, 255);
}

}  // namespace
