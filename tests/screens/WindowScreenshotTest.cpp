/*
 * Drives a real main window on an X display and checks what reaches the screen. The fixture starts
 * from fresh settings and the theme, builds one window at the screen's corner and destroys it
 * after the test. The tests resize the window, open a clip or show a message, then poll with
 * waitUntil, since painting and decoding finish some time after the call that starts them. Screen
 * grabs are sampled at points worked out from widget positions or fixed for a 1920x1080 screen,
 * and shot() keeps a PNG of the state. The last test reads the window's state from the X server
 * instead of its pixels.
 */
#include "tests/support/Fixtures.h"
#include "tests/support/WindowTestKit.h"

#include "library/pages/Sidebar.h"
#include "media/picture/VideoFrame.h"
#include "render/widget/VideoRenderer.h"
#include "window/main/MainWindow.h"
#include "window/main/PlayerActions.h"
#include "ui/theme/StyleSheet.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QStackedWidget>

#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <cstdlib>
#include <string>
#include <vector>

using namespace CorvelaneVideo;
using CorvelaneTest::waitUntil;

namespace {

// Holds the window that the tests share with the helpers; a new fixture object, and so a new
// window, is made for every test.
class Screens : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Settings and style come before the window is built, so its constructor already sees the
        // fresh settings and its widgets are laid out with the theme's sizes.
        CorvelaneTest::startWithFreshSettings();
        qApp->setStyle(QStringLiteral("Fusion"));
        qApp->setStyleSheet(applicationStyleSheet());
        window = std::make_unique<MainWindow>();
        window->move(0, 0);
        window->show();
        // Visibility alone turns true as soon as show() is called. A child widget that Qt has not
        // laid out yet is 100 pixels wide, so a wider top bar tells that the layout has run.
        ASSERT_TRUE(waitUntil([&] { return window->isVisible() && window->topBar->width() > 100; }, 5000));
    }
    void TearDown() override
    {
        // The window goes first, so that clearing the style sheet does not restyle a window about
        // to be destroyed.
        window.reset();
        qApp->setStyleSheet(QString());
    }

    // A failed ASSERT here leaves only this helper: the failure is recorded, but the calling test
    // runs on.
    void resizeTo(int width, int height = 720)
    {
        window->resize(width, height);
        ASSERT_TRUE(waitUntil([&] { return window->width() == width; }, 5000));
        // A condition that is never true turns waitUntil into a pause of the given length, so its
        // result is ignored.
        waitUntil([] { return false; }, 300);  // let the layouts and the X server settle
    }

    // The screen, saved under the build folder as NAME.png.
    QImage shot(const char* name)
    {
        // Window id 0 stands for the whole screen, so the global points from at() index the image
        // directly, as long as one widget unit is one screen pixel.
        QImage image = QGuiApplication::primaryScreen()->grabWindow(0).toImage().convertToFormat(QImage::Format_RGB32);
        const QString folder = QStringLiteral(CORVELANE_BINARY_DIR "/test-artifacts/window");
        QDir().mkpath(folder);
        image.save(folder + "/" + name + ".png");
        return image;
    }

    // A point of a widget in screen pixels.
    QPoint at(QWidget* widget, int x, int y) const { return widget->mapToGlobal(QPoint(x, y)); }

    // Compares channel by channel, so one channel out of range is enough to fail. With the default
    // tolerance, "#0f1114" accepts red 9 to 21, green 11 to 23 and blue 14 to 26.
    static bool near(QRgb pixel, const char* hex, int tolerance = 6)
    {
        const QColor want(QString::fromLatin1(hex));
        return std::abs(qRed(pixel) - want.red()) <= tolerance && std::abs(qGreen(pixel) - want.green()) <= tolerance &&
               std::abs(qBlue(pixel) - want.blue()) <= tolerance;
    }

    static QString describe(QRgb pixel) { return QColor(pixel).name(); }

    // A pointer, because the window may only be built once SetUp has prepared the settings and the
    // style.
    std::unique_ptr<MainWindow> window;
};

}  // namespace

TEST_F(Screens, StartPageShowsSidebarTopBarAndBrand)
{
    resizeTo(1400, 800);
    const QImage image = shot("start-page");
    EXPECT_EQ(window->topBar->height(), 52);
    const QPoint bar = at(window->topBar, window->topBar->width() / 2, 20);
    EXPECT_TRUE(near(image.pixel(bar), "#0f1114")) << describe(image.pixel(bar)).toStdString();
    const QPoint side = at(window->sidebar, 8, window->sidebar->height() - 120);
    EXPECT_TRUE(near(image.pixel(side), "#0c0e11")) << describe(image.pixel(side)).toStdString();
    // The brand is drawn in the accent colour somewhere inside its button.
    const QRect brand(at(window->brandButton, 0, 0), window->brandButton->size());
    // Counts matching pixels rather than sampling one point, so the test does not depend on where
    // the strokes fall. The wide tolerance of 40 also takes in edge pixels blended with the
    // background.
    int accent = 0;
    for (int y = brand.top(); y <= brand.bottom(); ++y)
        for (int x = brand.left(); x <= brand.right(); ++x)
            accent += near(image.pixel(x, y), "#d6a46d", 40);
    EXPECT_GT(accent, 20);
}

TEST_F(Screens, PlayerPageShowsThePlayingClip)
{
    CorvelaneTest::VirtualSound sound;
    resizeTo(1180, 720);
    ASSERT_TRUE(window->openFile(QString::fromStdString(CorvelaneTest::fixture("window/grey.mkv").string())));
    EXPECT_EQ(window->pages->currentWidget(), window->playerPage);
    EXPECT_EQ(window->windowTitle(), "grey.mkv — Corvelane Video 2.2.0");
    const QPoint centre = at(window->renderer, window->renderer->width() / 2, window->renderer->height() / 2);
    QImage image;
    // openFile returning true does not mean that a picture is on the screen yet, so the grab is
    // repeated until the centre turns grey. The last grab stays in image for the failure text.
    const bool grey = waitUntil(
        [&] {
            image = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
            return near(image.pixel(centre), "#808080", 10);
        },
        10000);
    // Saved before the checks below, so the PNG exists for a failed run too.
    shot("player-page");
    EXPECT_TRUE(grey) << describe(image.pixel(centre)).toStdString();
    EXPECT_EQ(window->controller->state, PlaybackController::Playing);
    const auto picture = window->controller->lastShownPicture();
    ASSERT_NE(picture, nullptr);
    // The picture keeps the clip's own width of 320, whatever size the renderer draws it at.
    EXPECT_EQ(picture->width, 320);
}

TEST_F(Screens, FullScreenShowsThePictureEdgeToEdgeWithTheBarOverIt)
{
    CorvelaneTest::VirtualSound sound;
    ASSERT_TRUE(window->openFile(QString::fromStdString(CorvelaneTest::fixture("window/grey.mkv").string())));
    window->setFullScreen(true);
    ASSERT_TRUE(window->fullScreen);
    // No window manager runs under Xvfb to honour the full-screen state: give the window the
    // screen as one would.
    window->setGeometry(QGuiApplication::primaryScreen()->geometry());
    // The fixed coordinates below hold only for a 1920x1080 renderer, so any other size ends the
    // test here.
    ASSERT_TRUE(waitUntil([&] { return window->renderer->width() == 1920 && window->renderer->height() == 1080; },
                          5000))
        << window->renderer->width() << "x" << window->renderer->height() << " in " << window->width() << "x"
        << window->height();
    // Comes after the renderer has its final size, because the bar's rectangle is checked against
    // the full screen further down.
    window->updateOverlay(true);
    QImage image;
    // The 4:3 clip fills the screen's height, from the top row to the bottom row.
    const QPoint edge(960, 1);
    // A 4:3 picture 1080 rows high is 1440 wide and, centred, covers columns 240 to 1679. Columns
    // 960 and 300 therefore lie in the picture, and column 100, sampled at the end, in the black
    // beside it.
    const bool grey = waitUntil(
        [&] {
            image = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
            return near(image.pixel(edge), "#808080", 10) && near(image.pixel(300, 1078), "#808080", 10);
        },
        10000);
    shot("full-screen");
    EXPECT_TRUE(grey) << describe(image.pixel(edge)).toStdString();
    const QRect bar = window->overlayBarRect;
    // The bar takes half the width, 960 of 1920, which leaves 480 on either side, and it ends 32
    // rows above the bottom. Its height is taken from the bar itself and so is not tested.
    EXPECT_EQ(bar, QRect(480, 1080 - 32 - bar.height(), 960, bar.height()));
    // The bar's own dark panel covers the grey picture in its middle, not beside it.
    const QPoint inBar(960, bar.bottom() - 4);
    EXPECT_FALSE(near(image.pixel(inBar), "#808080", 10)) << describe(image.pixel(inBar)).toStdString();
    // The bar covers columns 480 to 1439, so 470 and 1450 lie about ten pixels outside it, where
    // the picture must still show.
    EXPECT_TRUE(near(image.pixel(470, bar.center().y()), "#808080", 10));
    EXPECT_TRUE(near(image.pixel(1450, bar.center().y()), "#808080", 10));
    EXPECT_TRUE(near(image.pixel(100, 540), "#000000", 10));
}

namespace {

// The lowest row of near-white pixels, the subtitles' fill, within the picture's columns; -1 when
// there is none (the bar's own texts are a darker cream).
int lowestWhiteRow(const QImage& image, int left, int right)
{
    // Scanning upwards from the bottom makes the first hit the lowest row. The right column is
    // exclusive.
    for (int y = image.height() - 1; y >= 0; --y)
        for (int x = left; x < right; ++x) {
            const QRgb pixel = image.pixel(x, y);
            if (qRed(pixel) >= 245 && qGreen(pixel) >= 245 && qBlue(pixel) >= 245)
                return y;
        }
    return -1;
}

}  // namespace

// In full screen the message floats over the picture, which still fills the screen's height.
TEST_F(Screens, FullScreenDrawsTheMessageOverThePicture)
{
    CorvelaneTest::VirtualSound sound;
    ASSERT_TRUE(window->openFile(QString::fromStdString(CorvelaneTest::fixture("window/grey.mkv").string())));
    window->setFullScreen(true);
    window->setGeometry(QGuiApplication::primaryScreen()->geometry());
    ASSERT_TRUE(waitUntil([&] { return window->renderer->height() == 1080; }, 5000));
    window->showMessage(QStringLiteral("Next file in 5 s"), 0);
    QImage image;
    // The rectangle is read anew on each pass because it can be empty until the message is placed.
    // Message and picture must both be right in the same grab, so neither may replace the other.
    const bool drawn = waitUntil(
        [&] {
            const QRect box = window->messageOverlayRect;
            if (box.isEmpty())
                return false;
            image = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
            return near(image.pixel(box.x() + 6, box.center().y()), "#1d1b19", 8) &&
                   near(image.pixel(300, 2), "#808080", 10);
        },
        10000);
    shot("full-screen-message");
    const QRect box = window->messageOverlayRect;
    ASSERT_TRUE(drawn) << describe(image.pixel(300, 2)).toStdString() << " at the top, "
                       << describe(image.pixel(box.x() + 6, box.center().y())).toStdString() << " in the message";
    EXPECT_EQ(box.top(), 32);
    // Just outside the box, to its left and below it, the clip must still be visible: the message
    // covers its own rectangle and no more.
    EXPECT_TRUE(near(image.pixel(box.left() - 10, box.center().y()), "#808080", 10));
    EXPECT_TRUE(near(image.pixel(960, box.bottom() + 10), "#808080", 10));
    // Together with row 2 above, this shows that the picture still reaches both the top and the
    // bottom of the screen and was not pushed down or shrunk.
    EXPECT_TRUE(near(image.pixel(300, 1078), "#808080", 10));
}

// The bottom subtitle line stands above the full-screen controls while they show and goes back
// to its place when they hide.
TEST_F(Screens, FullScreenSubtitlesStandAboveTheControls)
{
    CorvelaneTest::VirtualSound sound;
    const std::filesystem::path folder = CorvelaneTest::windowTestRoot() / "subtitled";
    std::filesystem::create_directories(folder);
    // A link left by an earlier run would make create_symlink throw. Removing it deletes the link,
    // not the fixture it points to.
    std::filesystem::remove(folder / "grey.mkv");
    std::filesystem::create_symlink(CorvelaneTest::fixture("window/grey.mkv"), folder / "grey.mkv");
    // The subtitle file shares the clip's base name and folder, which is how it becomes an
    // external track. The temporary stream closes at the end of this statement, so the text is on
    // disk before the clip is opened. The cue lasts ten minutes, and capital M has no descender to
    // blur the lowest row.
    std::ofstream(folder / "grey.srt") << "1\n00:00:00,000 --> 00:10:00,000\nMMMM MMMM\n";
    ASSERT_TRUE(window->openFile(QString::fromStdString((folder / "grey.mkv").string())));
    // Stays -1 when no external track was found, which the ASSERT below turns into a failure.
    int track = -1;
    for (const SubtitleTrackInfo& info : window->controller->subtitleTracks())
        if (info.external)
            track = info.id;
    ASSERT_GE(track, 0);
    window->controller->selectSubtitleTrack(track);
    window->setFullScreen(true);
    window->setGeometry(QGuiApplication::primaryScreen()->geometry());
    ASSERT_TRUE(waitUntil([&] { return window->renderer->height() == 1080; }, 5000));
    // The controls stay up however long the subtitle takes to show: under a sanitizer on a busy
    // machine that can be longer than the idle time, and the bar would hide before the first grab.
    window->idleTimeout = 60000;
    // The idle time is counted from the last activity, so it starts afresh here with the longer
    // limit.
    window->lastActivity = elapsedMs();
    window->updateOverlay(true);

    QImage image;
    int lowest = -1;
    // Polls until the lowest white row meets the wanted condition. A missing subtitle gives -1,
    // which would pass a test for "above the bar", so negative rows are refused first. Both image
    // and lowest live outside the lambda so that the failure text can print the last value.
    const auto settlesAt = [&](const std::function<bool(int)>& wanted) {
        return waitUntil(
            [&] {
                image = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
                lowest = lowestWhiteRow(image, 240, 1680);
                return lowest >= 0 && wanted(lowest);
            },
            10000);
    };
    // Kept from while the bar is up, because the second check compares the subtitle with the place
    // the bar has left.
    const int barTop = window->overlayBarRect.top();
    EXPECT_TRUE(settlesAt([&](int row) { return row < barTop - 8; })) << "lowest subtitle row " << lowest << ", bar at " << barTop;
    shot("full-screen-subtitles-above-controls");

    // Puts the last activity 120000 ms back, twice the limit of 60000, so the controls count as
    // idle at once and the test need not wait a minute.
    window->lastActivity = elapsedMs() - 2 * window->idleTimeout;
    ASSERT_TRUE(waitUntil([&] { return !window->overlayShown; }, 3000));
    EXPECT_TRUE(settlesAt([&](int row) { return row > barTop; })) << "lowest subtitle row " << lowest << ", bar at " << barTop;
    shot("full-screen-subtitles-controls-hidden");
}

TEST_F(Screens, NarrowFormsHideTheSidebarAndShortenTheTopBar)
{
    resizeTo(1099);
    shot("narrow-1099");
    EXPECT_FALSE(window->sidebar->isVisible());
    EXPECT_TRUE(window->navButton->isVisible());
    resizeTo(700);
    const QImage image = shot("narrow-700");
    EXPECT_TRUE(window->navButton->isVisible());
    EXPECT_NE(window->openButton->text(), "");
    const QPoint left = at(window->mainColumn, 8, 300);
    // The sidebar's colour differs from the top bar's "#0f1114" by just 3 in each channel, so the
    // default tolerance of 6 would take one for the other; 1 keeps them apart.
    EXPECT_FALSE(near(image.pixel(left), "#0c0e11", 1)) << "the sidebar shows at 700 px";
}

TEST_F(Screens, BannerColoursTellErrorsFromMessages)
{
    resizeTo(1400, 800);
    window->showError(QStringLiteral("The file could not be read: broken"));
    waitUntil([] { return false; }, 300);
    QImage image = shot("banner-error");
    QPoint inside = at(window->banner, window->banner->width() - 20, 3);
    EXPECT_TRUE(near(image.pixel(inside), "#3a1f1c")) << describe(image.pixel(inside)).toStdString();
    window->showMessage(QStringLiteral("Saved"), 0);
    waitUntil([] { return false; }, 300);
    image = shot("banner-message");
    // Worked out again, since the banner may have another size with the new text.
    inside = at(window->banner, window->banner->width() - 20, 3);
    EXPECT_TRUE(near(image.pixel(inside), "#1d1b19")) << describe(image.pixel(inside)).toStdString();
}

namespace {

// The _NET_WM_STATE atoms of an X window, read over a connection of the test's own.
std::vector<std::string> windowStates(WId window)
{
    // Stays empty when the connection fails as well as when the window has no states.
    std::vector<std::string> names;
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(connection)) {
        // xcb_connect returns an object even on failure, and it must still be released.
        xcb_disconnect(connection);
        return names;
    }
    // An array rather than a pointer, so that sizeof counts the characters; less the closing null
    // that makes 13, the length X expects.
    const char stateName[] = "_NET_WM_STATE";
    xcb_intern_atom_reply_t* state =
        xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, sizeof stateName - 1, stateName), nullptr);
    // Asks for at most 64 units of 32 bits, which is 64 atoms.
    xcb_get_property_reply_t* property = xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, static_cast<xcb_window_t>(window), state->atom, XCB_ATOM_ATOM, 0, 64),
        nullptr);
    const auto* atoms = static_cast<const xcb_atom_t*>(xcb_get_property_value(property));
    // The length is in bytes and an atom takes four, so 8 bytes mean two atoms.
    for (int i = 0; i < xcb_get_property_value_length(property) / 4; ++i) {
        xcb_get_atom_name_reply_t* name =
            xcb_get_atom_name_reply(connection, xcb_get_atom_name(connection, atoms[i]), nullptr);
        // The name in the reply has no closing null, so its length is passed along, and the text
        // is copied before the reply is freed.
        names.emplace_back(xcb_get_atom_name_name(name), xcb_get_atom_name_name_length(name));
        std::free(name);
    }
    // Freed only after the loop, because atoms points into this reply.
    std::free(property);
    std::free(state);
    xcb_disconnect(connection);
    return names;
}

bool holds(const std::vector<std::string>& states, const char* name)
{
    return std::find(states.begin(), states.end(), name) != states.end();
}

}  // namespace

// Under X the window asks to be kept above others, and asks no more once the choice is off.
TEST_F(Screens, AlwaysOnTopReachesTheXWindow)
{
    window->runAction(ToggleAlwaysOnTop);
    // The request reaches the X server some time after the action, so the property is read again
    // on each pass.
    EXPECT_TRUE(waitUntil([&] { return holds(windowStates(window->winId()), "_NET_WM_STATE_ABOVE"); }, 2000));
    window->runAction(ToggleAlwaysOnTop);
    EXPECT_TRUE(waitUntil([&] { return !holds(windowStates(window->winId()), "_NET_WM_STATE_ABOVE"); }, 2000));
    QSettings().clear();
}
