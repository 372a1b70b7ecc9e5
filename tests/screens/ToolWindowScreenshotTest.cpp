#include "tests/support/Fixtures.h"
#include "tests/support/WindowTestKit.h"

#include "media/probe/Probe.h"
#include "render/widget/VideoRenderer.h"
#include "tools/dialogs/AnalyzerDialog.h"
#include "tools/dialogs/ConvertDialog.h"
#include "tools/dialogs/MultiViewWindow.h"
#include "tools/dialogs/TrimDialog.h"
#include "ui/theme/StyleSheet.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFrame>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>

#include <gtest/gtest.h>

using namespace CorvelaneVideo;
using CorvelaneTest::waitUntil;

namespace {

class ToolScreens : public ::testing::Test {
protected:
    void SetUp() override
    {
        CorvelaneTest::startWithFreshSettings();
        qApp->setStyle(QStringLiteral("Fusion"));
        qApp->setStyleSheet(applicationStyleSheet());
    }
    void TearDown() override { qApp->setStyleSheet(QString()); }

    // WIDGET shown at the screen's corner, settled, then the screen saved as NAME.png.
    QImage shot(QWidget& widget, const char* name)
    {
        widget.move(0, 0);
        widget.show();
        EXPECT_TRUE(waitUntil([&] { return widget.isVisible(); }, 5000));
        waitUntil([] { return false; }, 600);  // let the layouts, pictures and the X server settle
        QImage image = QGuiApplication::primaryScreen()->grabWindow(0).toImage().convertToFormat(QImage::Format_RGB32);
        const QString folder = QStringLiteral(CORVELANE_BINARY_DIR "/test-artifacts/tools");
        QDir().mkpath(folder);
        image.save(folder + "/" + name + ".png");
        return image;
    }

    static std::wstring clip(const char* name)
    {
        return CorvelaneTest::fixture(std::string("dialogs/") + name).wstring();
    }
};

TEST_F(ToolScreens, Dialogs)
{
    ConvertDialog convert;
    convert.queueFiles({clip("red.mkv"), clip("long30.mkv")});
    shot(convert, "convert-dialog");
    convert.hide();

    AnalyzerDialog analyzer;
    analyzer.analyze(clip("long30.mkv"), {});
    ASSERT_TRUE(waitUntil([&] { return analyzer.text().startsWith(QStringLiteral("FILE")); }, 20000));
    shot(analyzer, "analyzer-dialog");
    analyzer.hide();

    const MediaInfo info = probeMedia(CorvelaneTest::fixture("dialogs/long30.mkv"), false);
    TrimDialog trim(clip("long30.mkv"), info, 4.0);
    shot(trim, "trim-dialog");
}

TEST_F(ToolScreens, MultiViewTwoByTwo)
{
    CorvelaneTest::VirtualSound sound;
    MultiViewWindow window(nullptr, {});
    window.loadFiles({clip("red.mkv"), clip("green.mkv"), clip("blue.mkv"), clip("yellow.mkv")});
    window.selectTile(1);
    const QImage image = shot(window, "multiview-2x2");
    // The selected tile's border, sampled half-way down its left edge.
    QFrame* frame = window.tile(1).frame;
    const QPoint edge = frame->mapToGlobal(QPoint(0, frame->height() / 2));
    const QColor border(image.pixel(edge.x(), edge.y()));
    EXPECT_LE(std::abs(border.red() - 0xd6) + std::abs(border.green() - 0xa4) + std::abs(border.blue() - 0x6d), 24)
        << border.name().toStdString();
    // Tile 1's picture: red in its centre.
    QFrame* first = window.tile(0).frame;
    const QPoint centre = first->mapToGlobal(first->rect().center());
    const QColor picture(image.pixel(centre.x(), centre.y()));
    EXPECT_GT(picture.red(), 180) << picture.name().toStdString();
    EXPECT_LT(picture.green(), 80) << picture.name().toStdString();
}

// A new window's empty tiles are black, whatever the screen showed there before: a white
// window first covers the place, as the player window and its menu would. So is a tile whose
// file was opened at its end, where no picture comes.
TEST_F(ToolScreens, MultiViewTilesWithoutAPictureAreBlack)
{
    QWidget backdrop;
    backdrop.setStyleSheet(QStringLiteral("QWidget { background: #ffffff; }"));
    backdrop.setGeometry(0, 0, 1920, 1080);
    backdrop.show();
    ASSERT_TRUE(waitUntil([&] { return backdrop.isVisible(); }, 5000));
    waitUntil([] { return false; }, 300);
    CorvelaneTest::VirtualSound sound;
    MultiViewWindow window(nullptr, {});
    ASSERT_TRUE(window.loadIntoTile(3, clip("red.mkv"), 60.0));
    const QImage image = shot(window, "multiview-empty");
    for (int i = 0; i < window.tileCount(); ++i) {
        QWidget* picture = window.tile(i).renderer;
        for (const QPoint& at : {picture->rect().center(), QPoint(4, 4), picture->rect().bottomRight() - QPoint(4, 4)}) {
            const QPoint global = picture->mapToGlobal(at);
            const QColor pixel(image.pixel(global));
            EXPECT_LE(pixel.red() + pixel.green() + pixel.blue(), 24)
                << "tile " << i + 1 << " at " << global.x() << "," << global.y() << ": " << pixel.name().toStdString();
        }
    }
}

// The trim dialog, sized for "Cut a clip" as the player window opens it and then switched to
// "Audio only" as the "Extract audio" tool does: the header and the rows above the tracks stay
// where they were, the rows below follow the shorter track box at the card's spacing, and the
// spare height is left below the card, in the dialog's own colour.
TEST_F(ToolScreens, TrimRowsKeepTheirPlacesInEitherMode)
{
    const MediaInfo info = probeMedia(CorvelaneTest::fixture("dialogs/long30.mkv"), false);
    TrimDialog trim(clip("long30.mkv"), info, 4.0);
    trim.adjustSize();
    const auto topOf = [&](const QWidget* widget) { return widget->mapTo(&trim, QPoint(0, 0)).y(); };
    const auto labelled = [&](const QString& text) -> QWidget* {
        for (QWidget* widget : trim.findChildren<QWidget*>()) {
            if (widget->property("text").toString() == text)
                return widget;
        }
        return nullptr;
    };
    QWidget* title = labelled(QStringLiteral("Trim and extract audio"));
    QWidget* saveAs = labelled(QStringLiteral("SAVE AS"));
    QWidget* save = labelled(QStringLiteral("Save"));
    QWidget* card = trim.findChild<QFrame*>(QStringLiteral("card"));
    ASSERT_TRUE(title && saveAs && save && card);
    QComboBox* mode = trim.findChildren<QComboBox*>().at(0);
    QComboBox* soundTrack = trim.findChildren<QComboBox*>().at(1);
    const QList<QLineEdit*> fields = trim.findChildren<QLineEdit*>();
    const auto headerTops = [&] {
        return std::vector<int>{topOf(title), topOf(card), topOf(mode), topOf(fields.at(0)), topOf(fields.at(1))};
    };

    shot(trim, "trim-clip");
    const std::vector<int> clipTops = headerTops();
    trim.setMode(1);
    const QImage image = shot(trim, "trim-audio");
    EXPECT_EQ(headerTops(), clipTops);
    const int trackBottom = topOf(soundTrack) + soundTrack->height();
    EXPECT_LE(topOf(saveAs) - trackBottom, 16) << "a gap of " << topOf(saveAs) - trackBottom << " px above SAVE AS";
    const int cardBottom = topOf(card) + card->height();
    EXPECT_LE(cardBottom - (topOf(save) + save->height()), 16) << "the card runs on below its last row";
    EXPECT_GT(trim.height() - cardBottom, 60) << "the spare height is not below the card";
    const QColor below(image.pixel(card->mapToGlobal(QPoint(card->width() / 2, card->height() + 30))));
    EXPECT_EQ(below.name(), QStringLiteral("#0f1114"));
}

// The converter's and the trim dialog's progress bars in the theme's colours, half full: the
// filled part in the accent, the rest in the field colour, framed like the fields.
TEST_F(ToolScreens, ProgressBarsWearTheTheme)
{
    ConvertDialog convert;
    convert.queueFiles({clip("red.mkv")});
    const MediaInfo info = probeMedia(CorvelaneTest::fixture("dialogs/long30.mkv"), false);
    TrimDialog trim(clip("long30.mkv"), info, 4.0);
    const std::pair<QDialog*, const char*> dialogs[] = {{&convert, "convert-progress"}, {&trim, "trim-progress"}};
    for (const auto& [dialog, name] : dialogs) {
        QProgressBar* bar = dialog->findChild<QProgressBar*>();
        ASSERT_NE(bar, nullptr) << name;
        bar->setValue(500);
        const QImage image = shot(*dialog, name);
        const auto colourAt = [&](int x, int y) {
            return QColor(image.pixel(bar->mapToGlobal(QPoint(x, y)))).name().toStdString();
        };
        const int middle = bar->height() / 2;
        EXPECT_EQ(colourAt(bar->width() / 4, middle), "#d6a46d") << name;
        EXPECT_EQ(colourAt(bar->width() * 3 / 4, middle), "#1d1b19") << name;
        EXPECT_EQ(colourAt(bar->width() * 3 / 4, 0), "#3a3229") << name;
        dialog->hide();
    }
}

}  // namespace
