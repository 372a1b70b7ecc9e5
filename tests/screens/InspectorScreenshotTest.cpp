/*
 * Plays a grey film in a MainWindow on a real screen, opens one inspector tab per parameter, and
 * judges layout and colours from a grab of the desktop. Widget positions are mapped to global
 * coordinates and used directly as pixel positions in that grab, which holds for a primary screen
 * at the origin with a device pixel ratio of 1. Each page is also saved as a picture.
 */
#include "tests/support/Fixtures.h"
#include "tests/support/WindowTestKit.h"

#include "render/widget/VideoRenderer.h"
#include "window/inspector/ImagePanel.h"
#include "window/inspector/Inspector.h"
#include "window/inspector/SoundPanel.h"
#include "window/inspector/SubtitlePanel.h"
#include "window/main/MainWindow.h"
#include "ui/theme/StyleSheet.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QScrollArea>
#include <QSlider>
#include <QTabWidget>

#include <gtest/gtest.h>

#include <cstdlib>

using namespace CorvelaneVideo;
using CorvelaneTest::waitUntil;

namespace {

// The tolerance is per channel and inclusive: "#808080" with 10 accepts 118 to 138 in red, green
// and blue.
bool near(QRgb pixel, const char* hex, int tolerance)
{
    const QColor want(QString::fromLatin1(hex));
    return std::abs(qRed(pixel) - want.red()) <= tolerance && std::abs(qGreen(pixel) - want.green()) <= tolerance &&
           std::abs(qBlue(pixel) - want.blue()) <= tolerance;
}

class InspectorScreens : public ::testing::TestWithParam<Inspector::Tab> {
protected:
    void SetUp() override
    {
        CorvelaneTest::startWithFreshSettings();
        qApp->setStyle(QStringLiteral("Fusion"));
        qApp->setStyleSheet(applicationStyleSheet());
        window = std::make_unique<MainWindow>();
        window->move(0, 0);
        window->resize(1400, 900);
        window->show();
        // The window system may apply the size later than the call, and the positions read
        // afterwards depend on it.
        ASSERT_TRUE(waitUntil([&] { return window->isVisible() && window->width() == 1400; }, 5000));
    }
    void TearDown() override
    {
        // The window goes first, then the style sheet, which belongs to the application and would
        // reach later tests.
        window.reset();
        qApp->setStyleSheet(QString());
    }

    QImage screen() const
    {
        return QGuiApplication::primaryScreen()->grabWindow(0).toImage().convertToFormat(QImage::Format_RGB32);
    }

    QPoint centreOf(QWidget* widget) const { return widget->mapToGlobal(widget->rect().center()); }

    // Built with the fixture, so it exists before SetUp makes the window and outlives it.
    CorvelaneTest::VirtualSound sound;
    std::unique_ptr<MainWindow> window;
};

// Used for the picture's file name and the test's name, which must be unique. A new tab would fall
// into the default and collide with "subtitles".
const char* tabName(Inspector::Tab tab)
{
    switch (tab) {
    case Inspector::Picture:
        return "picture";
    case Inspector::Sound:
        return "sound";
    default:
        return "subtitles";
    }
}

}  // namespace

TEST_P(InspectorScreens, PageShowsBesideThePlayingPicture)
{
    ASSERT_TRUE(window->openFile(QString::fromStdString(CorvelaneTest::fixture("window/grey.mkv").string())));
    window->inspector->showTab(GetParam());
    window->inspector->show();
    QImage image;
    // Kept instead of asserted at once, so the picture is saved even when the grey never appears.
    const bool grey = waitUntil(
        [&] {
            image = screen();
            return window->renderer->isVisible() && near(image.pixel(centreOf(window->renderer)), "#808080", 10);
        },
        10000);
    waitUntil([] { return false; }, 300);  // let the layouts and the X server settle
    image = screen();
    const QString folder = QStringLiteral(CORVELANE_BINARY_DIR "/test-artifacts/inspector");
    QDir().mkpath(folder);
    image.save(folder + "/inspector-" + tabName(GetParam()) + ".png");

    EXPECT_TRUE(grey) << QColor(image.pixel(centreOf(window->renderer))).name().toStdString();
    EXPECT_EQ(window->inspector->currentTab(), GetParam());
    const QRect inspector(window->inspector->mapToGlobal(QPoint(0, 0)), window->inspector->size());
    EXPECT_GE(inspector.width(), 380);
    // The mapped point lies one past the picture's last column, so the two may overlap by one
    // pixel at most.
    EXPECT_LE(window->renderer->mapToGlobal(QPoint(window->renderer->width(), 0)).x(), inspector.left() + 1)
        << "the picture sits beside the inspector";
    // The first card of the page is drawn in the card colour.
    auto* area = qobject_cast<QScrollArea*>(window->inspector->tabs->currentWidget());
    ASSERT_NE(area, nullptr);
    QWidget* card = area->widget()->findChild<QWidget*>(QStringLiteral("card"));
    ASSERT_NE(card, nullptr);
    // Six pixels in from the lower right corner, clear of the border; a card of 300 by 80 is
    // sampled at (294, 74).
    const QPoint inCard = card->mapToGlobal(QPoint(card->width() - 6, card->height() - 6));
    EXPECT_TRUE(near(image.pixel(inCard), "#14161a", 6)) << QColor(image.pixel(inCard)).name().toStdString();
    const QPoint beside = window->inspector->mapToGlobal(QPoint(4, window->inspector->height() - 4));
    EXPECT_TRUE(near(image.pixel(beside), "#0c0e11", 6)) << QColor(image.pixel(beside)).name().toStdString();
}

INSTANTIATE_TEST_SUITE_P(Inspector, InspectorScreens,
                         ::testing::Values(Inspector::Picture, Inspector::Sound, Inspector::Subtitles),
                         [](const auto& info) { return std::string(tabName(info.param)); });
