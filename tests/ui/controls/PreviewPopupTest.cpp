/*
 * Checks the small bubble that shows a picture and a time near a point on the screen. The static
 * render composes it as an image, so pixels are tested without a window, while showAt takes a
 * picture, a time and an anchor, then places and shows the widget. The widget tests cover the
 * screen edges, the flags that keep focus and mouse away, and a parent window with native
 * children.
 */
#include "ui/controls/PreviewPopup.h"

#include <QGuiApplication>
#include <QDir>
#include <QFontMetrics>
#include <QScreen>

#include <gtest/gtest.h>

using namespace CorvelaneVideo;

namespace {

// Compares channel by channel and ignores alpha; the tolerance absorbs rounding and blending.
bool near(QRgb pixel, QColor colour, int tolerance = 3)
{
    return std::abs(qRed(pixel) - colour.red()) <= tolerance && std::abs(qGreen(pixel) - colour.green()) <= tolerance &&
           std::abs(qBlue(pixel) - colour.blue()) <= tolerance;
}

}  // namespace

TEST(PreviewPopup, NullPictureComposesADarkFrameWithTheTime)
{
    const QImage image = PreviewPopup::render(QImage(), "12:34", 1.0);
    ASSERT_EQ(image.size(), QSize(242, 137));
    EXPECT_EQ(image.format(), QImage::Format_ARGB32_Premultiplied);
    EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0);  // outside the rounded corner
    EXPECT_TRUE(near(image.pixel(121, 60), QColor(11, 12, 14)));
    EXPECT_TRUE(near(image.pixel(121, 0), QColor(138, 106, 67), 40));
    // The label box: black at alpha 190 over the frame, with light text inside somewhere.
    QFont font;
    font.setPixelSize(12);
    font.setWeight(QFont::Bold);
    const int textWidth = QFontMetrics(font).horizontalAdvance("12:34");
    // The box is the text plus 14 pixels and is centred in the 242 pixel frame, so its left edge
    // is (242 - 14 - textWidth) / 2.
    const int left = (228 - textWidth) / 2;
    const QImage label = image.copy(left, 111, textWidth + 14, 18);
    bool lightText = false;
    for (int y = 0; y < label.height(); ++y) {
        for (int x = 0; x < label.width(); ++x)
            lightText = lightText || qRed(label.pixel(x, y)) > 150;
    }
    EXPECT_TRUE(lightText);
    // Three pixels into the box is still left of the text. Black at alpha 190 leaves 65/255 of the
    // frame colour, so (11, 12, 14) becomes about (3, 3, 4).
    EXPECT_TRUE(near(image.pixel(left + 3, 119), QColor(3, 3, 4), 4));
    EXPECT_TRUE(near(image.pixel(left - 3, 119), QColor(11, 12, 14)));
}

TEST(PreviewPopup, PictureFillsTheFrameAtAnyRatio)
{
    QImage red(240, 135, QImage::Format_RGB32);
    red.fill(QColor(200, 30, 30));
    const QImage image = PreviewPopup::render(red, "0:05", 2.0);
    ASSERT_EQ(image.size(), QSize(484, 274));
    EXPECT_DOUBLE_EQ(image.devicePixelRatio(), 2.0);
    // Pixel positions count device pixels: at ratio 2, (10, 10) is the logical point (5, 5), close
    // to the corner but already inside the picture.
    EXPECT_TRUE(near(image.pixel(242, 100), QColor(200, 30, 30)));
    EXPECT_TRUE(near(image.pixel(10, 10), QColor(200, 30, 30)));
}

// Saved under the build folder to be looked at: a gradient picture with its time.
TEST(PreviewPopup, ComposedBubbleArtifact)
{
    QImage picture(240, 135, QImage::Format_RGB32);
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x)
            picture.setPixel(x, y, qRgb(x, 60 + y, 200 - x / 2));
    }
    const QImage image = PreviewPopup::render(picture, "1:02:03", 2.0);
    const QString folder = QStringLiteral(CORVELANE_BINARY_DIR "/test-artifacts/controls");
    QDir().mkpath(folder);
    EXPECT_TRUE(image.save(folder + "/preview-popup.png"));
}

struct PlaceCase {
    QPoint anchor;
    QPoint expected;
};

class PreviewPopupPlacement : public ::testing::TestWithParam<PlaceCase> {};

TEST_P(PreviewPopupPlacement, StaysOnTheScreen)
{
    ASSERT_EQ(QGuiApplication::primaryScreen()->availableGeometry(), QRect(0, 0, 1920, 1080));
    PreviewPopup popup;
    popup.showAt(QImage(), "1:00", GetParam().anchor);
    EXPECT_TRUE(popup.isVisible());
    EXPECT_EQ(popup.pos(), GetParam().expected);
    EXPECT_EQ(popup.size(), QSize(242, 137));
    EXPECT_FALSE(popup.composed().isNull());
}

// The popup is centred on the anchor and ends 10 pixels above it: 960 - 121 = 839 and 600 - 137 -
// 10 = 453. Near an edge it is pushed back: 5 - 121 would be -116 and becomes 0, and 50 - 147
// would be -97 and becomes 0.
INSTANTIATE_TEST_SUITE_P(PreviewPopup, PreviewPopupPlacement,
                         ::testing::Values(PlaceCase{{960, 600}, {839, 453}}, PlaceCase{{1915, 600}, {1677, 453}},
                                           PlaceCase{{5, 600}, {0, 453}}, PlaceCase{{500, 50}, {379, 0}}));

TEST(PreviewPopup, NeverTakesFocusOrTheMouse)
{
    QWidget owner;
    PreviewPopup popup(&owner);
    EXPECT_TRUE(popup.windowFlags().testFlag(Qt::ToolTip));
    EXPECT_TRUE(popup.windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_TRUE(popup.windowFlags().testFlag(Qt::WindowDoesNotAcceptFocus));
    EXPECT_TRUE(popup.testAttribute(Qt::WA_ShowWithoutActivating));
    EXPECT_TRUE(popup.testAttribute(Qt::WA_TransparentForMouseEvents));
    EXPECT_TRUE(popup.testAttribute(Qt::WA_TranslucentBackground));
    EXPECT_FALSE(popup.isVisible());
}

// The player's picture is a native child window, which makes every child of the main window
// native, the popup among them: it is then made with the window, whose first show clears the
// popup's hidden flag without showing it.
TEST(PreviewPopup, ShowsAtTheFirstHoverOverAWindowWithANativeChild)
{
    QWidget owner;
    auto* column = new QWidget(&owner);
    auto* picture = new QWidget(column);
    picture->setAttribute(Qt::WA_NativeWindow);
    // Declared after its parent, so it is destroyed first; otherwise the parent would delete an
    // object that lives on the stack.
    PreviewPopup popup(&owner);
    owner.show();
    // Without this state the test would pass without meeting the case it is for: a popup whose
    // native window exists before its first showAt.
    ASSERT_TRUE(popup.testAttribute(Qt::WA_WState_Created));
    popup.showAt(QImage(), "0:10", QPoint(960, 600));
    EXPECT_TRUE(popup.isVisible());
    popup.hide();
    popup.showAt(QImage(), "0:20", QPoint(960, 600));
    EXPECT_TRUE(popup.isVisible());
}
