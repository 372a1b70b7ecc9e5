/*
 * Checks the theme's building blocks: icons, colours, the style sheet, the wrapped check box and
 * the fade-in. Icons are drawn into a 96-pixel image and probed at single points, given in the
 * units of a 24-unit drawing. The widget tests show real widgets, because layout, clicks and
 * animation need them on screen.
 */
#include "ui/theme/ClickableLabel.h"
#include "ui/theme/Icons.h"
#include "ui/theme/StyleSheet.h"
#include "ui/theme/ThemeColors.h"
#include "ui/theme/WidgetFactories.h"

#include <QCheckBox>
#include <QImage>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <ostream>

using namespace CorvelaneVideo;

namespace {

QImage iconImage(int kind)
{
    // ARGB32 holds colours not multiplied by alpha, so red and green can be read directly even on
    // a half-transparent edge.
    return makeIcon(kind, QColor(255, 0, 0)).pixmap(96, 96).toImage().convertToFormat(QImage::Format_ARGB32);
}

// A grid point of the 24-unit drawing in the 96-pixel image.
int alphaAt(const QImage& image, double x, double y)
{
    // 96 / 24 = 4 pixels a unit: the point 6.5, 12 is pixel 26, 48. Coordinates must stay below 24
    // to fall inside the image.
    return qAlpha(image.pixel(static_cast<int>(x * 4), static_cast<int>(y * 4)));
}

}  // namespace

struct ShapeCase {
    int kind;
    double strokeX, strokeY;  // a point on the outline
    double insideX, insideY;  // a point inside the outline, left unfilled
};

void PrintTo(const ShapeCase& c, std::ostream* out) { *out << "kind " << c.kind; }

class IconShapes : public ::testing::TestWithParam<ShapeCase> {};

TEST_P(IconShapes, OutlineIsStrokedAndInsideStaysHollow)
{
    const ShapeCase c = GetParam();
    const QImage image = iconImage(c.kind);
    // More than half opaque counts as stroked, which allows for smoothed edges. The inside must be
    // fully transparent, so a faint fill fails as well.
    EXPECT_GT(alphaAt(image, c.strokeX, c.strokeY), 128);
    EXPECT_EQ(alphaAt(image, c.insideX, c.insideY), 0);
}

INSTANTIATE_TEST_SUITE_P(Theme, IconShapes,
                         ::testing::Values(ShapeCase{Play, 8, 5, 11, 12}, ShapeCase{Stop, 6.5, 12, 12, 12},
                                           ShapeCase{Pause, 8.5, 12, 12, 12}, ShapeCase{Next, 18, 12, 8, 12},
                                           ShapeCase{Volume, 4, 12, 7, 12}, ShapeCase{FullScreen, 4.5, 4.5, 12, 12},
                                           ShapeCase{AudioTracks, 4, 10, 12, 10.5},
                                           ShapeCase{Folder, 4, 14, 12, 15},
                                           ShapeCase{Subtitles, 3.5, 12, 12, 8},
                                           ShapeCase{PictureFormat, 7.5, 12, 12, 12}));

TEST(Icons, KindOutsideTheTableIsTransparent)
{
    // One value below the table and one above it; the icon must come out blank instead of reading
    // past an end.
    for (int kind : {-1, 13}) {
        const QImage image = iconImage(kind);
        bool empty = true;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                empty = empty && qAlpha(image.pixel(x, y)) == 0;
        EXPECT_TRUE(empty) << kind;
    }
}

TEST(Icons, DrawnInTheGivenColour)
{
    const QImage image = iconImage(Stop);
    // The same spot as the Stop case above, 6.5, 12 in drawing units, on the left side of the
    // outline.
    const QRgb stroke = image.pixel(26, 48);
    EXPECT_GT(qAlpha(stroke), 200);
    EXPECT_GT(qRed(stroke), 200);
    EXPECT_LT(qGreen(stroke), 40);
}

TEST(ThemeColours, HoldTheThemeValues)
{
    // QColor::name() gives lower-case #rrggbb and leaves alpha out, so the comparison covers the
    // three colour channels.
    EXPECT_EQ(accentColor().name(), "#d6a46d");
    EXPECT_EQ(accentLightColor().name(), "#f0c18d");
    EXPECT_EQ(textColor().name(), "#efe9df");
    EXPECT_EQ(mutedTextColor().name(), "#9b9690");
    EXPECT_EQ(panelColor().name(), "#14161a");
    EXPECT_EQ(borderColor().name(), "#2a2620");
}

TEST(StyleSheet, NamesTheProgramsObjectsAndProperties)
{
    const QString sheet = applicationStyleSheet();
    // Qt silently ignores a rule that matches no widget, so a renamed object or property would
    // just lose its look. The text must match exactly, down to quotes and the order of the
    // conditions.
    for (const char* selector : {"QLabel#errorBanner[info=\"true\"]", "QPushButton[kind=\"nav\"][compact=\"true\"]",
                                 "QFrame#viewFrame[flat=\"true\"]", "QFrame#controlBar[floating=\"true\"]",
                                 "QPushButton#sidebarItem[role=\"footer\"]", "QPushButton#brandButton",
                                 "QFrame#topBar", "QFrame#playPage"})
        EXPECT_TRUE(sheet.contains(QString::fromLatin1(selector))) << selector;
}

TEST(WrappedCheck, TextClickTogglesAnEnabledBoxOnly)
{
    QWidget parent;
    auto* box = new QCheckBox(QStringLiteral("Loudness"));
    // A QCheckBox does not wrap its text, so the text moves to a label beside it and the box keeps
    // none. The row becomes the box's parent and deletes it.
    QWidget* row = wrappedCheck(box, QStringLiteral("A long text that wraps"), &parent);
    EXPECT_EQ(box->parentWidget(), row);
    EXPECT_TRUE(box->text().isEmpty());
    auto* label = row->findChild<ClickableLabel*>();
    ASSERT_NE(label, nullptr);
    // The row is not in a layout of the parent, so it gets its size by hand. mouseClick aims at
    // the label's centre, which needs a label with a real width.
    parent.resize(300, 80);
    row->setGeometry(0, 0, 300, 80);
    parent.show();
    ASSERT_GT(label->width(), 0) << label->width();
    QTest::mouseClick(label, Qt::LeftButton);
    EXPECT_TRUE(box->isChecked());
    // The label itself stays clickable, so the click must look at the box's state: still checked
    // means it was not toggled.
    box->setEnabled(false);
    QTest::mouseClick(label, Qt::LeftButton);
    EXPECT_TRUE(box->isChecked());
}

TEST(FadeIn, RemovesItsEffectWhenDone)
{
    QWidget widget;
    widget.show();
    fadeIn(&widget, 30);
    EXPECT_NE(widget.graphicsEffect(), nullptr);
    // The animation advances in the event loop, which qWaitFor runs. 3000 ms for a 30 ms fade
    // leaves room for a slow machine.
    EXPECT_TRUE(QTest::qWaitFor([&] { return widget.graphicsEffect() == nullptr; }, 3000));
}
