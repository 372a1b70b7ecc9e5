#include "tests/window/GreyClipWindow.h"

#include "render/widget/VideoRenderer.h"
#include "window/controls/ControlBar.h"
#include "library/pages/WelcomeView.h"
#include "window/main/MainWindow.h"

#include <QApplication>
#include <QCursor>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QPointer>
#include <QSettings>
#include <QStackedWidget>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace CorvelaneVideo;

namespace {

class FullScreen : public GreyClipWindow {
protected:
    void enter()
    {
        window->setFullScreen(true);
        ASSERT_TRUE(window->fullScreen);
        ASSERT_TRUE(CorvelaneTest::waitUntil([&] { return window->renderer->width() == 1920; }, 5000))
            << window->renderer->width();
        window->updateOverlay(true);
    }

    // A mouse event on the renderer, through the window's filter as the application delivers it.
    bool mouse(QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons buttons)
    {
        QMouseEvent event(type, QPointF(at), QPointF(window->renderer->mapToGlobal(at)), button, buttons,
                          Qt::NoModifier);
        return static_cast<QObject*>(window.get())->eventFilter(window->renderer, &event);
    }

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
    EXPECT_EQ(bar.x(), 480);
    EXPECT_EQ(bar.bottom() + 1, window->renderer->height() - 32);
    EXPECT_FALSE(window->overlayPixels.isEmpty());
    EXPECT_TRUE(window->topBar->isHidden());
    EXPECT_EQ(window->controlBar->parent(), nullptr);
}

TEST_F(FullScreen, TheOverlayButtonKeepsItsPressUntilTheReleaseAndClicksOnce)
{
    enter();
    ASSERT_TRUE(CorvelaneTest::waitUntil(
        [&] { return window->controller->state == PlaybackController::Playing; }, 5000));
    QToolButton* play = playButton();
    ASSERT_NE(play, nullptr);
    const QPoint onBar = play->mapTo(window->controlBar, play->rect().center()) + window->overlayBarRect.topLeft();
    int toggles = 0;
    QObject::connect(window->controlBar, &ControlBar::playPauseRequested, [&] { ++toggles; });
    EXPECT_TRUE(mouse(QEvent::MouseButtonPress, onBar, Qt::LeftButton, Qt::LeftButton));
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

TEST_F(FullScreen, IdleControlsHideWithTheCursorUnlessThePointerRestsOnTheBar)
{
    enter();
    QCursor::setPos(window->renderer->mapToGlobal(window->overlayBarRect.center()));
    window->lastActivity = elapsedMs();
    CorvelaneTest::waitUntil([] { return false; }, 3000);
    EXPECT_TRUE(window->overlayShown);

    QCursor::setPos(window->renderer->mapToGlobal(QPoint(20, 20)));
    QElapsedTimer clock;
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
    ASSERT_TRUE(CorvelaneTest::waitUntil([&] { return window->isMaximized(); }, 3000));
    enter();
    window->setFullScreen(false);
    EXPECT_TRUE(CorvelaneTest::waitUntil([&] { return window->isMaximized() && !window->isFullScreen(); }, 3000));
    EXPECT_FALSE(window->topBar->isHidden());
}

TEST_F(FullScreen, AWindowDestroyedInFullScreenTakesItsControlBar)
{
    enter();
    QPointer<ControlBar> bar = window->controlBar;
    window.reset();
    EXPECT_TRUE(bar.isNull());
}

TEST_F(FullScreen, ASoundOnlyStartPageNeverEntersFullScreen)
{
    window->pages->setCurrentWidget(window->startPage);
    window->setFullScreen(true);
    EXPECT_FALSE(window->fullScreen);
}
