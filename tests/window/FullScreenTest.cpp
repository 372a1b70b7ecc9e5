/*
 * Checks full screen on a window that is playing a clip: the control bar, banner and offer bar
 * leave the layout and are painted over the picture, at rectangles the window keeps in renderer
 * coordinates. Tests call enter(), read those rectangles, and then act through mouse(), which
 * hands events straight to the window's filter, or by moving lastActivity back to stand for idle
 * time. The expected numbers assume a 1920 by 1080 screen. Later tests cover leaving, destruction
 * while in full screen and a refusal to enter.
 */
#include "tests/window/GreyClipWindow.h"

#include "render/widget/VideoRenderer.h"
#include "ui/controls/ControlBar.h"
#include "library/pages/WelcomeView.h"
#include "window/main/MainWindow.h"

#include <QApplication>
#include <QCursor>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QSettings>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace CorvelaneVideo;

namespace {

class FullScreen : public GreyClipWindow {
protected:
    // Returns void because the ASSERT macros need it. The flag is set at once, but the resize
    // arrives through the event loop, so the renderer's width is what tells that the switch is
    // done.
    void enter()
    {
        window->setFullScreen(true);
        ASSERT_TRUE(window->fullScreen);
        ASSERT_TRUE(CorvelaneTest::waitUntil([&] { return window->renderer->width() == 1920; }, 5000))
            << window->renderer->width();
        // Runs after the resize, so the rectangles the tests read next belong to the full 1920
        // width.
        window->updateOverlay(true);
    }

    // A mouse event on the renderer, through the window's filter as the application delivers it.
    bool mouse(QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons buttons)
    {
        QMouseEvent event(type, QPointF(at), QPointF(window->renderer->mapToGlobal(at)), button, buttons,
                          Qt::NoModifier);
        // Goes through QObject, where eventFilter is public, whatever access the override has.
        // True means the window consumed the event; on false nothing more happens here, as the
        // event is not passed on to the renderer.
        return static_cast<QObject*>(window.get())->eventFilter(window->renderer, &event);
    }

    // Finds the button by its tooltip, which starts with either word depending on the playback
    // state. Null when no tooltip matches, so callers check it before use.
    QToolButton* playButton() const
    {
        for (QToolButton* button : window->controlBar->findChildren<QToolButton*>()) {
            if (button->toolTip().startsWith("Play") || button->toolTip().startsWith("Pause"))
                return button;
        }
        return nullptr;
    }
};

}  // namespace

TEST_F(FullScreen, TheBarSitsCentredAboveTheBottomAtMost960Wide)
{
    enter();
    const QRect bar = window->overlayBarRect;
    EXPECT_EQ(bar.width(), 960);
    // Centred: (1920 - 960) / 2 = 480.
    EXPECT_EQ(bar.x(), 480);
    // QRect::bottom() is the last row inside the rectangle, hence the + 1. With a height of 1080
    // the bar ends at 1048, 32 pixels above the edge.
    EXPECT_EQ(bar.bottom() + 1, window->renderer->height() - 32);
    EXPECT_FALSE(window->overlayPixels.isEmpty());
    EXPECT_TRUE(window->topBar->isHidden());
    // Without a parent the bar is no longer a child of the window, which matters for its deletion
    // too.
    EXPECT_EQ(window->controlBar->parent(), nullptr);
}

TEST_F(FullScreen, TheOverlayButtonKeepsItsPressUntilTheReleaseAndClicksOnce)
{
    enter();
    // The last check expects one click to lead to Paused, so playback has to be running first.
    ASSERT_TRUE(CorvelaneTest::waitUntil(
        [&] { return window->controller->state == PlaybackController::Playing; }, 5000));
    QToolButton* play = playButton();
    ASSERT_NE(play, nullptr);
    // Two steps: the button's centre in the bar's own coordinates, then shifted by the bar's place
    // on the picture to give the renderer coordinates mouse() takes.
    const QPoint onBar = play->mapTo(window->controlBar, play->rect().center()) + window->overlayBarRect.topLeft();
    int toggles = 0;
    QObject::connect(window->controlBar, &ControlBar::playPauseRequested, [&] { ++toggles; });
    EXPECT_TRUE(mouse(QEvent::MouseButtonPress, onBar, Qt::LeftButton, Qt::LeftButton));
    // The point is left of the bar, which starts at x = 480, with the button still held. The move
    // is not consumed, but the release that follows is, because the press began on the overlay.
    EXPECT_FALSE(mouse(QEvent::MouseMove, QPoint(100, 100), Qt::NoButton, Qt::LeftButton));
    EXPECT_TRUE(mouse(QEvent::MouseButtonRelease, QPoint(100, 100), Qt::LeftButton, Qt::NoButton));
    EXPECT_EQ(window->overlayPressed, nullptr);
    EXPECT_FALSE(window->clickTimer.isActive());
    // The grab took the release to the button, which is up again; off it, that is no click, and
    // the press on the overlay never started the picture's click timer.
    EXPECT_FALSE(play->isDown());
    EXPECT_EQ(toggles, 0);
    EXPECT_TRUE(mouse(QEvent::MouseButtonPress, onBar, Qt::LeftButton, Qt::LeftButton));
    EXPECT_TRUE(mouse(QEvent::MouseButtonRelease, onBar, Qt::LeftButton, Qt::NoButton));
    EXPECT_EQ(toggles, 1);
    EXPECT_TRUE(CorvelaneTest::waitUntil(
        [&] { return window->controller->state == PlaybackController::Paused; }, 3000));
}

// Messages and the report offer float over the top of the picture, which keeps the whole screen;
// they stay while the controls hide, and go back below the top bar with the window.
TEST_F(FullScreen, TheBannerAndTheOfferFloatOverThePictureAndStayWhenTheControlsHide)
{
    enter();
    window->showMessage(QStringLiteral("Next file in 5 s"), 0);
    window->offerReport(QStringLiteral("stall"));
    ASSERT_TRUE(window->offerBar->isVisible());
    ASSERT_TRUE(CorvelaneTest::waitUntil([&] { return !window->messageOverlayPixels.isEmpty(); }, 2000));
    // The condition never holds, so this is a plain 200 ms wait and its result is ignored.
    CorvelaneTest::waitUntil([] { return false; }, 200);  // any layout the messages asked for
    EXPECT_EQ(window->renderer->size(), QSize(1920, 1080));
    EXPECT_EQ(window->banner->parentWidget(), nullptr);
    const QRect messages = window->messageOverlayRect;
    EXPECT_EQ(messages.top(), 32);
    EXPECT_EQ(messages.width(), 960);
    EXPECT_EQ(messages.x(), 480);
    EXPECT_GT(window->offerOverlayRect.top(), messages.top());
    // The offer is the lower part of the message block: it starts below the block's top and both
    // end on the same row.
    EXPECT_EQ(window->offerOverlayRect.bottom(), messages.bottom());

    // Puts the last activity ten seconds back, so the controls count as idle without the test
    // waiting that long.
    window->lastActivity = elapsedMs() - 10000;
    ASSERT_TRUE(CorvelaneTest::waitUntil([&] { return !window->overlayShown; }, 2000));
    CorvelaneTest::waitUntil([] { return false; }, 200);
    EXPECT_FALSE(window->messageOverlayPixels.isEmpty());

    // An empty text takes the banner away. The message picture is emptied only once the offer is
    // hidden as well.
    window->showMessage(QString(), 0);
    window->offerBar->hide();
    EXPECT_TRUE(CorvelaneTest::waitUntil([&] { return window->messageOverlayPixels.isEmpty(); }, 2000));

    window->showMessage(QStringLiteral("Saved"), 0);
    window->setFullScreen(false);
    EXPECT_EQ(window->banner->parentWidget(), window->mainColumn);
    // The index in the layout is checked, not just the parent: top bar, banner and offer bar must
    // come back in that order.
    EXPECT_EQ(window->mainColumnLayout->indexOf(window->banner), window->mainColumnLayout->indexOf(window->topBar) + 1);
    EXPECT_EQ(window->mainColumnLayout->indexOf(window->offerBar), window->mainColumnLayout->indexOf(window->banner) + 1);
    EXPECT_TRUE(window->banner->isVisible());
    EXPECT_FALSE(window->offerBar->isVisible());
    EXPECT_EQ(window->banner->text(), QStringLiteral("Saved"));
}

TEST_F(FullScreen, TheOfferBarOverThePictureTakesItsClicks)
{
    enter();
    window->offerReport(QStringLiteral("stall"));
    // The overlay timer draws the offer over the picture.
    ASSERT_TRUE(CorvelaneTest::waitUntil([&] { return !window->offerOverlayRect.isEmpty(); }, 2000));
    QPushButton* notNow = nullptr;
    for (QPushButton* button : window->offerBar->findChildren<QPushButton*>())
        if (button->text() == QStringLiteral("Not now"))
            notNow = button;
    ASSERT_NE(notNow, nullptr);
    // From the button to the offer bar, then by the offer's own rectangle, not that of the whole
    // message block, to renderer coordinates.
    const QPoint at = notNow->mapTo(window->offerBar, notNow->rect().center()) + window->offerOverlayRect.topLeft();
    EXPECT_TRUE(mouse(QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton));
    EXPECT_TRUE(mouse(QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton));
    EXPECT_FALSE(window->offerBar->isVisible());
    // A running timer would mean that the click had also counted as one on the picture.
    EXPECT_FALSE(window->clickTimer.isActive());
}

// The bottom subtitles keep clear of the bar and the gap above it while the controls show.
TEST_F(FullScreen, SubtitlesStandAboveTheControlsOnlyWhileTheyShow)
{
    enter();
    // Measured up from the bottom of the screen. For a bar of height h the top is at 1048 - h, so
    // the clearance is 32 + h + 12.
    EXPECT_EQ(window->renderer->subtitleClearance(), 1080 - window->overlayBarRect.top() + 12);
    window->lastActivity = elapsedMs() - 10000;
    ASSERT_TRUE(CorvelaneTest::waitUntil([&] { return !window->overlayShown; }, 2000));
    EXPECT_EQ(window->renderer->subtitleClearance(), 0);
    // There is no wait before the next check, so the filter itself has to bring the controls back
    // within this call.
    mouse(QEvent::MouseMove, QPoint(300, 300), Qt::NoButton, Qt::NoButton);
    EXPECT_TRUE(window->overlayShown);
    EXPECT_GT(window->renderer->subtitleClearance(), 0);
    window->setFullScreen(false);
    EXPECT_EQ(window->renderer->subtitleClearance(), 0);
}

TEST_F(FullScreen, IdleControlsHideWithTheCursorUnlessThePointerRestsOnTheBar)
{
    enter();
    QCursor::setPos(window->renderer->mapToGlobal(window->overlayBarRect.center()));
    window->lastActivity = elapsedMs();
    // Longer than the 2400 ms lower bound checked below, so the pointer's place is what keeps the
    // controls up.
    CorvelaneTest::waitUntil([] { return false; }, 3000);
    EXPECT_TRUE(window->overlayShown);

    QCursor::setPos(window->renderer->mapToGlobal(QPoint(20, 20)));
    QElapsedTimer clock;
    // Started just before the activity stamp, so the measured time is never shorter than the real
    // idle time.
    clock.start();
    window->lastActivity = elapsedMs();
    ASSERT_TRUE(CorvelaneTest::waitUntil([&] { return !window->overlayShown; }, 6000));
    EXPECT_GE(clock.elapsed(), 2400);
    EXPECT_TRUE(window->overlayPixels.isEmpty());
    EXPECT_EQ(window->renderer->cursor().shape(), Qt::BlankCursor);

    window->setFullScreen(false);
    EXPECT_NE(window->renderer->cursor().shape(), Qt::BlankCursor);
    EXPECT_EQ(window->controlBar->parentWidget(), window->mainColumn);
    EXPECT_TRUE(window->controlBar->isVisible());
}

TEST_F(FullScreen, LeavingReturnsToAMaximisedWindow)
{
    window->showMaximized();
    // The window has to be really maximised before it enters, or there would be no such state to
    // return to.
    ASSERT_TRUE(CorvelaneTest::waitUntil([&] { return window->isMaximized(); }, 3000));
    enter();
    window->setFullScreen(false);
    EXPECT_TRUE(CorvelaneTest::waitUntil([&] { return window->isMaximized() && !window->isFullScreen(); }, 3000));
    EXPECT_FALSE(window->topBar->isHidden());
}

TEST_F(FullScreen, AWindowDestroyedInFullScreenTakesItsControlBar)
{
    enter();
    // QPointer turns null when its object is deleted. The bar has no parent in full screen, so
    // Qt's parent ownership does not delete it with the window; the window has to do that itself.
    QPointer<ControlBar> bar = window->controlBar;
    window.reset();
    EXPECT_TRUE(bar.isNull());
}

TEST_F(FullScreen, ASoundOnlyStartPageNeverEntersFullScreen)
{
    // Does not use enter(), whose assertions expect the switch to succeed. With the start page in
    // front the request leaves the flag false.
    window->pages->setCurrentWidget(window->startPage);
    window->setFullScreen(true);
    EXPECT_FALSE(window->fullScreen);
}
