/*
 * Paints small subtitle tracks into an image and checks where the ink lands, in which colour, and
 * when there is no image at all. The fixture holds the track, the appearance and the image; a test
 * adds cues, paints them at time 1.0 and compares the box of the painted pixels with a position
 * worked out by hand. For text that position comes from Qt's metrics of the very font the layout
 * code picks, for bitmap cues from plain scaling. Several tests paint more than once into the same
 * image, changing one setting in between, so that the difference shows what the setting does.
 */
#include "render/overlay/SubtitleOverlay.h"

#include "render/overlay/CueLayout.h"
#include "render/settings/SubtitleAppearance.h"
#include "tests/render/OverlayTestSupport.h"

#include <QFontMetricsF>

#include <gtest/gtest.h>

#include <cmath>
#include <string>

using namespace CorvelaneVideo;
using CorvelaneTest::inkBox;
using CorvelaneTest::opaqueBoxOf;
using CorvelaneTest::pixelAt;
using CorvelaneTest::plainStyle;
using CorvelaneTest::textCue;

namespace {

// Where the ink of TEXT in FONT lands when its line box starts at (x, top).
QRectF expectedInk(const QFont& font, const QString& text, double x, double top)
{
    // The tight rectangle is measured from the baseline, so the ascent is added to get from the
    // top of the line box down to it.
    const QFontMetricsF metrics(font);
    return metrics.tightBoundingRect(text).translated(x, top + metrics.ascent());
}

// QRect's right() and bottom() name the last pixel inside while QRectF's name the edge, hence the
// + 1. The tolerance leaves room for smoothed glyph edges and rounding.
void expectNear(const QRect& ink, const QRectF& expected, double tolerance = 2.0)
{
    EXPECT_NEAR(ink.left(), expected.left(), tolerance) << "left";
    EXPECT_NEAR(ink.top(), expected.top(), tolerance) << "top";
    EXPECT_NEAR(ink.right() + 1, expected.right(), tolerance) << "right";
    EXPECT_NEAR(ink.bottom() + 1, expected.bottom(), tolerance) << "bottom";
}

class SubtitleOverlayPaint : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Fonts and their metrics need a QGuiApplication, so it has to exist before a test asks
        // for either.
        CorvelaneTest::ensureGuiApplication();
        track.styles = {plainStyle()};
    }

    void addCue(SubtitleCue cue)
    {
        // Sorting after each addition lets a test add its cues in any order.
        track.cues.push_back(std::move(cue));
        track.sortCues();
    }

    bool paint(int width, int height, const PixelRect* textArea = nullptr, const PixelRect* picture = nullptr)
    {
        // The time is fixed at 1.0: a cue made with (0, 2) or (0.5, 2) is active, one made with
        // (5, 6) is not.
        return renderSubtitleOverlay(track, 1.0, width, height, image, appearance, textArea, picture);
    }

    // The font a run of the track's first style gets at vertical scale SY.
    QFont styleFont(double sy) const
    {
        // Laying out a one-letter cue gives the font the layout chooses, so the expected positions
        // do not repeat its choice of size.
        return layoutCueText(textCue(0, 1, "x"), track.styles[0], sy).lines[0].runs[0].font;
    }

    SubtitleTrackData track;
    SubtitleAppearance appearance;
    OverlayImage image;
};

TEST_F(SubtitleOverlayPaint, NothingActiveOrNoSizeGivesNoImage)
{
    addCue(textCue(5, 6, "later"));
    // A leftover from an earlier painting: a paint without an active cue must clear the image as
    // well as return false.
    image.width = 3;
    EXPECT_FALSE(paint(320, 180));
    EXPECT_TRUE(image.isEmpty());
    addCue(textCue(0, 2, "now"));
    // A cue is active by now, so it is the zero width alone that prevents the image.
    EXPECT_FALSE(paint(0, 180));
    EXPECT_TRUE(paint(320, 180));
    EXPECT_EQ(image.width, 320);
    EXPECT_EQ(image.height, 180);
    // Four bytes a pixel and no padding between rows.
    EXPECT_EQ(image.pixels.size(), 320u * 180u * 4u);
    addCue(textCue(0, 2, "{\\an8}"));  // a cue of tags alone paints nothing, the other still does
    EXPECT_TRUE(paint(320, 180));
}

TEST_F(SubtitleOverlayPaint, AlignmentEightIsTopCentre)
{
    addCue(textCue(0, 2, "{\\an8}Top"));
    ASSERT_TRUE(paint(1280, 720));
    // Without a play resolution the script is taken as 720 units high, so at this height one unit
    // is one pixel and the margin of 30 puts the line box at row 30.
    const double sy = 720.0 / 720.0;
    const QFont font = styleFont(sy);
    const double width = QFontMetricsF(font).horizontalAdvance("Top");
    expectNear(inkBox(image), expectedInk(font, "Top", (1280 - width) / 2.0, 30 * sy));
}

TEST_F(SubtitleOverlayPaint, PositionTagScalesFromThePlayResolution)
{
    track.playResX = 1920;
    track.playResY = 1080;
    addCue(textCue(0, 2, "{\\pos(960,540)\\an5}HHH", true));
    ASSERT_TRUE(paint(1280, 720));
    // The point (960, 540) scales by 1280 / 1920 and 720 / 1080 to (640, 360). Alignment 5 centres
    // the text on it, so half the width and half the height are taken off below.
    const QFont font = styleFont(720.0 / 1080.0);
    const QFontMetricsF metrics(font);
    const double width = metrics.horizontalAdvance("HHH");
    const QRectF expected = expectedInk(font, "HHH", 640.0 - width / 2.0, 360.0 - metrics.height() / 2.0);
    expectNear(inkBox(image), expected);
}

TEST_F(SubtitleOverlayPaint, TwoBottomCuesStackTheLaterAbove)
{
    // ASS colours run blue, green, red: &H0000FF& is red and &HFF0000& blue. The two colours let
    // each cue's box be measured on its own.
    addCue(textCue(0, 2, "{\\c&H0000FF&}First", true));
    addCue(textCue(0.5, 2, "{\\c&HFF0000&}Second", true));
    ASSERT_TRUE(paint(640, 360));
    const double sy = 360.0 / 720.0;
    const QFont font = styleFont(sy);
    const QFontMetricsF metrics(font);
    // The scale is 0.5, so the first line box ends 15 pixels above the bottom, at 345, and the
    // second ends one pixel (2 units) above the top of the first.
    const double firstTop = 360.0 - 30 * sy - metrics.height();
    const double secondTop = firstTop - 2 * sy - metrics.height();
    const QRect red = CorvelaneTest::colourBoxOf(image, 0xFF0000);
    const QRect blue = CorvelaneTest::colourBoxOf(image, 0x0000FF);
    ASSERT_FALSE(red.isEmpty());
    ASSERT_FALSE(blue.isEmpty());
    EXPECT_LT(blue.bottom(), red.top());
    expectNear(red, expectedInk(font, "First", (640 - metrics.horizontalAdvance("First")) / 2.0, firstTop));
    expectNear(blue, expectedInk(font, "Second", (640 - metrics.horizontalAdvance("Second")) / 2.0, secondTop));
}

TEST_F(SubtitleOverlayPaint, BackgroundBoxHasTheChosenAlpha)
{
    appearance.background = 50;
    addCue(textCue(0, 2, "Boxed"));
    ASSERT_TRUE(paint(640, 360));
    const QFont font = styleFont(0.5);
    const QFontMetricsF metrics(font);
    // The side padding is 18 percent of the line height but at least 4 pixels, a floor that
    // applies to lines under about 22 pixels. Above and below, 35 percent of it is used: 1.4
    // pixels for a padding of 4.
    const double pad = std::max(metrics.height() * 0.18, 4.0);
    const double left = (640 - metrics.horizontalAdvance("Boxed")) / 2.0;
    const double top = 360.0 - 15.0 - metrics.height();
    // Inside the padding left of the text: only the box.
    const std::uint32_t box = pixelAt(image, int(left - pad / 2), int(top + metrics.height() / 2));
    // Half of 255 is 127.5, painted as 127 in the top byte; the colour bytes are zero because the
    // box is black.
    EXPECT_EQ(box, 127u << 24);
    // The box reaches beyond the letters on each side, so the ink box now measures the box and not
    // the text.
    const QRect all = inkBox(image);
    EXPECT_NEAR(all.left(), left - pad, 1.5);
    EXPECT_NEAR(all.top(), top - pad * 0.35, 1.5);
    EXPECT_NEAR(all.bottom() + 1, top + metrics.height() + pad * 0.35, 1.5);
}

struct ColourCase {
    bool assStyled;
    bool forceColour;
    std::uint32_t painted;  // 0xRRGGBB
};

class SubtitleOverlayColour : public SubtitleOverlayPaint,
                              public ::testing::WithParamInterface<ColourCase> {};

// The user's colour replaces that of a plain cue in either case, but that of a styled cue only
// when forced.
TEST_P(SubtitleOverlayColour, UserColourForPlainCuesOrWhenForced)
{
    appearance.colour = 0xFF8000;
    appearance.forceColour = GetParam().forceColour;
    // An SRT cue in the style's own white, an ASS cue in its own green.
    addCue(textCue(0, 2, GetParam().assStyled ? "{\\c&H00FF00&}IIII" : "IIII", GetParam().assStyled));
    ASSERT_TRUE(paint(640, 360));
    EXPECT_FALSE(opaqueBoxOf(image, GetParam().painted).isEmpty());
    // The other colour must be absent altogether: for a styled cue left free, green is expected
    // and no 0xFF8000 may appear.
    EXPECT_TRUE(opaqueBoxOf(image, GetParam().painted == 0xFF8000 ? 0x00FF00 : 0xFF8000).isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Cases, SubtitleOverlayColour, ::testing::Values(
    ColourCase{false, false, 0xFF8000},
    ColourCase{true, false, 0x00FF00},
    ColourCase{true, true, 0xFF8000},
    ColourCase{false, true, 0xFF8000}),
    [](const ::testing::TestParamInfo<ColourCase>& info) {
        // The two flags give four different names, which GoogleTest needs to tell the cases apart.
        return std::string(info.param.assStyled ? "Styled" : "Plain") + (info.param.forceColour ? "Forced" : "Free");
    });

TEST_F(SubtitleOverlayPaint, OutlineFollowsTheAppearance)
{
    track.styles[0].outline = 3.0;
    track.styles[0].outlineColour = 0x000000FF;  // red in ASS order
    addCue(textCue(0, 2, "Edge"));
    ASSERT_TRUE(paint(640, 360));
    EXPECT_FALSE(opaqueBoxOf(image, 0xFF0000).isEmpty());
    const QRect withOutline = inkBox(image);
    appearance.outline = false;
    ASSERT_TRUE(paint(640, 360));
    EXPECT_TRUE(opaqueBoxOf(image, 0xFF0000).isEmpty());
    // The ink must get narrower too, so the edge is really gone and not just painted in another
    // colour.
    EXPECT_GT(withOutline.width(), inkBox(image).width());
}

TEST_F(SubtitleOverlayPaint, TextAreaIsThePictureWhenGivenElseTheWholeImage)
{
    addCue(textCue(0, 2, "Inside"));
    const PixelRect picture{160, 90, 320, 180};
    ASSERT_TRUE(paint(640, 360, &picture, &picture));
    const QRect inside = inkBox(image);
    EXPECT_TRUE(QRect(160, 90, 320, 180).contains(inside)) << inside.x() << "," << inside.y();
    // The scale comes from the text area's height, not the image's: 180 / 720 = 0.25. The margin
    // of 30 becomes 7.5 pixels, and the line box ends at 90 + 180 - 7.5 = 262.5.
    const QFont small = styleFont(180.0 / 720.0);
    const QFontMetricsF metrics(small);
    expectNear(inside, expectedInk(small, "Inside", 160 + (320 - metrics.horizontalAdvance("Inside")) / 2.0,
                                   90 + 180 - 30 * 0.25 - metrics.height()));

    // With no text area the picture rectangle does not confine text: it goes below row 270, where
    // the picture ends, and grows with the full height of 360.
    ASSERT_TRUE(paint(640, 360, nullptr, &picture));
    const QRect whole = inkBox(image);
    EXPECT_GT(whole.bottom(), 90 + 180);
    EXPECT_GT(whole.height(), inside.height());

    const PixelRect flat{0, 0, 640, 0};  // no height: the whole image
    ASSERT_TRUE(paint(640, 360, &flat, &picture));
    EXPECT_EQ(inkBox(image), whole);
}

TEST_F(SubtitleOverlayPaint, LiftRaisesBottomLines)
{
    addCue(textCue(0, 2, "Lifted"));
    ASSERT_TRUE(paint(640, 360));
    const QRect plain = inkBox(image);
    appearance.lift = 0.25;
    ASSERT_TRUE(paint(640, 360));
    // The lift is a share of the height: 0.25 of 360 rows is 90.
    EXPECT_NEAR(plain.top() - inkBox(image).top(), 90, 1);
}

// The full-screen controls cover the bottom of the picture: bottom cues stack above that band,
// cues already clear of it and cues at the top stay where they were.
TEST_F(SubtitleOverlayPaint, BottomCuesStandAboveTheBandTheCallerKeeps)
{
    addCue(textCue(0, 2, "{\\c&H0000FF&}First", true));
    addCue(textCue(0.5, 2, "{\\c&HFF0000&}Second", true));
    addCue(textCue(0, 2, "{\\an8\\c&H00FF00&}Top", true));
    ASSERT_TRUE(paint(640, 360));
    const QRect first = CorvelaneTest::colourBoxOf(image, 0xFF0000);
    const QRect second = CorvelaneTest::colourBoxOf(image, 0x0000FF);
    const QRect top = CorvelaneTest::colourBoxOf(image, 0x00FF00);
    // The later checks mean something only if the line starts out inside the band, which covers
    // the rows from 360 - 100 = 260 down.
    ASSERT_GT(first.bottom(), 260);

    ASSERT_TRUE(renderSubtitleOverlay(track, 1.0, 640, 360, image, appearance, nullptr, nullptr, 100));
    const QRect raisedFirst = CorvelaneTest::colourBoxOf(image, 0xFF0000);
    const QRect raisedSecond = CorvelaneTest::colourBoxOf(image, 0x0000FF);
    EXPECT_LT(raisedFirst.bottom(), 260);
    // Raised just clear of the band, not far above it.
    EXPECT_GT(raisedFirst.bottom(), 240);
    // Moved as one block: the same distance, the later still above the earlier.
    EXPECT_EQ(first.top() - raisedFirst.top(), second.top() - raisedSecond.top());
    EXPECT_LT(raisedSecond.bottom(), raisedFirst.top());
    EXPECT_EQ(CorvelaneTest::colourBoxOf(image, 0x00FF00), top);

    // A band the lines already clear changes nothing.
    ASSERT_TRUE(renderSubtitleOverlay(track, 1.0, 640, 360, image, appearance, nullptr, nullptr, 5));
    // A band of 5 starts at row 355, and the line box ends at 345. The line must also be back in
    // its old place after the painting with the larger band.
    EXPECT_EQ(CorvelaneTest::colourBoxOf(image, 0xFF0000), first);
}

TEST_F(SubtitleOverlayPaint, BitmapCuesOfTheLowerHalfStandAboveTheBandTheCallerKeeps)
{
    track.playResX = 100;
    track.playResY = 50;
    addCue(CorvelaneTest::bitmapCue(10, 40, 4, 2, 8));  // (40, 160) to (56, 168) on the picture
    addCue(CorvelaneTest::bitmapCue(60, 2, 4, 2, 8));   // (240, 8) to (256, 16): the upper half
    const PixelRect picture{0, 0, 400, 200};
    ASSERT_TRUE(paint(400, 200, &picture, &picture));
    // One script unit is 4 pixels, so the box around both cues runs from (40, 8) to (256, 168).
    EXPECT_EQ(inkBox(image), QRect(40, 8, 216, 160));
    ASSERT_TRUE(renderSubtitleOverlay(track, 1.0, 400, 200, image, appearance, &picture, &picture, 60));
    // The band starts at 200 - 60 = 140. The low cue, 8 rows high, moves from 160 to 132, and the
    // box around both shrinks to 140 - 8 = 132 rows.
    EXPECT_EQ(inkBox(image), QRect(40, 8, 216, 132));  // the low cue ends at row 140
    EXPECT_EQ(pixelAt(image, 48, 135), 0xFFFF0000u);
    EXPECT_EQ(pixelAt(image, 48, 165), 0u);
}

TEST_F(SubtitleOverlayPaint, BitmapCuesLandOnThePictureRectangle)
{
    track.playResX = 100;
    track.playResY = 50;
    addCue(CorvelaneTest::bitmapCue(10, 6, 4, 2, 8));
    const PixelRect picture{100, 50, 200, 100};
    const PixelRect textArea{0, 0, 400, 200};
    // Even a forced user colour must leave a bitmap's own colours alone; the red box below checks
    // it.
    appearance.forceColour = true;
    appearance.colour = 0x00FF00;
    ASSERT_TRUE(paint(400, 200, &textArea, &picture));
    // The scale is 200 / 100 = 2 both ways: 100 + 10 * 2 = 120, 50 + 6 * 2 = 62, and 4 by 2
    // becomes 8 by 4.
    EXPECT_EQ(inkBox(image), QRect(120, 62, 8, 4));
    EXPECT_EQ(opaqueBoxOf(image, 0xFF0000), QRect(120, 62, 8, 4));

    // Without a picture rectangle the text area is the reference.
    const PixelRect area{0, 100, 200, 100};
    ASSERT_TRUE(paint(400, 200, &area));
    EXPECT_EQ(inkBox(image), QRect(20, 112, 8, 4));

    // Without a play resolution the cue stands in pixels of the whole image.
    track.playResX = 0;
    track.playResY = 0;
    ASSERT_TRUE(paint(400, 200, &textArea, &picture));
    // The 400 by 200 image now maps onto the 200 by 100 picture, a scale of 0.5: 100 + 5 = 105, 50
    // + 3 = 53, and 4 by 2 shrinks to 2 by 1.
    EXPECT_EQ(inkBox(image), QRect(105, 53, 2, 1));
}

TEST_F(SubtitleOverlayPaint, BitmapWhosePixelCountIsWrongPaintsNothing)
{
    // 65536 * 65536 is 2 to the power 32, so a 32-bit product would agree with the pixel count of
    // 0 and let the cue through.
    addCue(CorvelaneTest::bitmapCue(0, 0, 65536, 65536, 0));  // the product wraps to 0 in 32 bits
    addCue(CorvelaneTest::bitmapCue(0, 0, 4, 2, 7));
    EXPECT_FALSE(paint(400, 200));
    EXPECT_TRUE(image.isEmpty());
}

}  // namespace

namespace {

// Outside text of any shape paints or not, but always returns with a whole image or none.
TEST_F(SubtitleOverlayPaint, MalformedAndExtremeTagsPaintSafely)
{
    const char* texts[] = {
        "{\\pos(1e300,1e300)}far", "{\\pos(-1e300,5)\\an3}far", "{\\pos(1e18,-1e18)}far", "{\\fs1000}\\NBig\\N",
        "{\\an5\\an7\\an}{\\}{}{\\\\}x", "{\\c&HZZ&\\1c&H\\c&H&\\c}x", "{\\fn}{\\fn\\b1}x", "{\\p1}{\\p}{\\p-1}y",
        "{\\r\\rX\\r1}z", "{{{}}}{", "\\", "\\N\\N\\N\\N", "{\\fs2\\pos(,)}\\h\\h", "{\\pos(1,2)\\pos(3)}q"};
    for (const char* text : texts)
        addCue(textCue(0, 2, text, true));
    // A fixed seed gives the same 200 strings on every run, so a failure can be repeated.
    std::uint32_t seed = 12345;
    const std::string alphabet = "{}\\(),.-0123456789abcfhinprsuNHK& &";
    for (int i = 0; i < 200; ++i) {
        std::string text;
        for (int k = 0; k < 24; ++k) {
            // Unsigned arithmetic wraps by definition. The letter is picked from the upper bits
            // because the low bits of such a generator repeat after short cycles.
            seed = seed * 1664525u + 1013904223u;
            text += alphabet[(seed >> 16) % alphabet.size()];
        }
        // Even strings go in as styled cues, odd ones as plain, so both ways of reading the text
        // meet the same kind of noise.
        addCue(textCue(0, 2, text, i % 2 == 0));
    }
    appearance.background = 60;
    appearance.size = 2.5;
    const PixelRect picture{10, 10, 300, 160};
    // All these cues are active at once and painted together. Either outcome is accepted, but the
    // return value and the image must agree.
    if (paint(320, 180, &picture, &picture)) {
        EXPECT_EQ(image.pixels.size(), 320u * 180u * 4u);
    } else {
        EXPECT_TRUE(image.isEmpty());
    }
}

}  // namespace
