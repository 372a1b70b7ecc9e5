/*
 * Drives the main window's actions, mouse and key filter and seek preview on a real grey clip. The
 * fixture pauses the clip after opening, so the position changes when a test seeks and not by
 * playback; actions then run directly on the window, and the banner text, the controller's fields
 * and the timers show the outcome. A test must reach its position through at() before running an
 * action, since seeking takes effect later.
 */
#include "tests/window/GreyClipWindow.h"

#include "library/pages/WelcomeView.h"
#include "render/widget/VideoRenderer.h"
#include "ui/controls/PreviewPopup.h"
#include "window/main/MainWindow.h"
#include "window/main/PlayerActions.h"

#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QSettings>
#include <QStackedWidget>

#include <gtest/gtest.h>

#include <cmath>

using namespace CorvelaneVideo;

namespace {

// A paused clip at known positions: chapter steps, A-B repeat, clicks on the picture.
class PositionActions : public GreyClipWindow {
protected:
    void SetUp() override
    {
        GreyClipWindow::SetUp();
        // A fatal failure in the base SetUp ends that function alone, so the window may not be
        // ready for use here.
        if (!HasFatalFailure())
            window->controller->pause();
    }

    // Waits up to 5 s for the position to come within 0.02 s of the target. The tolerance is
    // needed because a seek lands on a picture, not on an exact time.
    void at(double seconds)
    {
        window->controller->seek(seconds);
        ASSERT_TRUE(CorvelaneTest::waitUntil(
            [&] { return std::abs(window->controller->position() - seconds) < 0.02; }, 5000))
            << window->controller->position() << " for " << seconds;
    }

    // Replaces the clip's own chapters. The titles are empty, so the banner falls back to
    // "Chapter" and a number counted from 1.
    void chapters(std::initializer_list<double> starts)
    {
        window->controller->mediaInfo.chapters.clear();
        for (double start : starts)
            window->controller->mediaInfo.chapters.push_back(ChapterInfo{start, start + 1.0, ""});
    }
};

}  // namespace

TEST_F(PositionActions, ChapterStepsGoBackToTheStartOrThePreviousChapter)
{
    // At 1.5 the second chapter is 0.5 s old, so the step goes back to chapter 1; at 4.5 it is 3.5
    // s old, so the step returns to its own start.
    chapters({0.0, 1.0, 5.0});
    at(1.5);
    window->runAction(PreviousChapter);
    EXPECT_EQ(bannerText(), "Chapter 1");
    at(4.5);
    window->runAction(PreviousChapter);
    EXPECT_EQ(bannerText(), "Chapter 2");
    at(4.96);
    // Clears "Chapter 2" from the banner, so that an empty banner below proves the step showed
    // nothing. The start at 5.0 is just 0.04 s ahead and is not stepped to.
    window->showMessage(QString(), 0);
    window->runAction(NextChapter);
    EXPECT_EQ(bannerText(), "");
    EXPECT_NEAR(window->controller->position(), 4.96, 0.02);
}

TEST_F(PositionActions, ARepeatNeedsHalfASecond)
{
    at(1.0);
    window->runAction(ABRepeat);
    EXPECT_EQ(bannerText(), "Repeat: start 0:01 (press the key again for the end)");
    // 1.3 - 1.0 is 0.3 s, under the half second. The refused end also drops the start, so the next
    // press begins a new repeat; a negative value means unset.
    at(1.3);
    window->runAction(ABRepeat);
    EXPECT_EQ(bannerText(), "The stretch is too short");
    EXPECT_LT(window->controller->repeatStart, 0.0);

    at(1.0);
    window->runAction(ABRepeat);
    at(3.0);
    window->runAction(ABRepeat);
    EXPECT_EQ(bannerText(), "Repeat 0:01 – 0:03 (press the key again to stop)");
    EXPECT_NEAR(window->controller->repeatStart, 1.0, 0.02);
    EXPECT_NEAR(window->controller->repeatEnd, 3.0, 0.02);
    window->runAction(ABRepeat);
    EXPECT_EQ(bannerText(), "Repeat off");
    EXPECT_LT(window->controller->repeatEnd, 0.0);
}

TEST_F(PositionActions, AClickPlaysLaterAndADoubleClickGoesFullScreenInstead)
{
    // Events go straight into the window's filter, so the system's double-click timing plays no
    // part. The call goes through QObject, where eventFilter is public.
    auto send = [&](QEvent::Type type) {
        QMouseEvent event(type, QPointF(50, 50), QPointF(window->renderer->mapToGlobal(QPoint(50, 50))),
                          Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        return static_cast<QObject*>(window.get())->eventFilter(window->renderer, &event);
    };
    // False lets the press travel on. Playback waits for the 260 ms timer, which gives a second
    // click the time to cancel it; the double click is consumed.
    EXPECT_FALSE(send(QEvent::MouseButtonPress));
    EXPECT_TRUE(window->clickTimer.isActive());
    EXPECT_EQ(window->clickTimer.interval(), 260);
    EXPECT_TRUE(send(QEvent::MouseButtonDblClick));
    EXPECT_FALSE(window->clickTimer.isActive());
    EXPECT_TRUE(window->fullScreen);
    window->setFullScreen(false);

    EXPECT_FALSE(send(QEvent::MouseButtonPress));
    EXPECT_TRUE(CorvelaneTest::waitUntil(
        [&] { return window->controller->state == PlaybackController::Playing; }, 3000));
}

TEST_F(PositionActions, KeysWaitWhileAMenuIsOpen)
{
    QApplication::setActiveWindow(window.get());
    QMenu menu(window.get());
    menu.addAction(QStringLiteral("one"));
    menu.popup(window->mapToGlobal(QPoint(100, 100)));
    // The popup must be active before the key is sent, or the filter would see no open menu.
    ASSERT_TRUE(CorvelaneTest::waitUntil([] { return QApplication::activePopupWidget() != nullptr; }, 2000));
    QKeyEvent key(QEvent::KeyPress, Qt::Key_M, Qt::NoModifier);
    EXPECT_FALSE(static_cast<QObject*>(window.get())->eventFilter(window.get(), &key));
    EXPECT_FALSE(window->muted);
}

TEST_F(PositionActions, HoveringTheSeekBarShowsThePreviewPopup)
{
    ASSERT_TRUE(window->controller->hasVideo);
    window->showPreviewAt(2.0, QPoint(100, 10), window->mapToGlobal(QPoint(300, 600)));
    EXPECT_TRUE(window->previewHovering);
    EXPECT_FALSE(window->previewPopup->composed().isNull());
    EXPECT_FALSE(window->previewPopup->isHidden());
    window->hidePreview();
    EXPECT_TRUE(window->previewPopup->isHidden());
}

TEST_F(PositionActions, TheNoFileStateForgetsTheTornDownFile)
{
    // This file passes the probe, so the grey clip is torn down before its open fails.
    EXPECT_FALSE(window->openFile(QString::fromStdString(CorvelaneTest::fixture("playback/subtitles-only.mkv").string())));
    // The failed open comes after the old clip was closed, so title, path and page must all go
    // back to the start state together.
    ASSERT_EQ(window->controller->state, PlaybackController::Closed);
    EXPECT_EQ(window->windowTitle(), "Corvelane Video 2.2.0");
    EXPECT_TRUE(window->currentPath.empty());
    EXPECT_EQ(window->pages->currentWidget(), static_cast<QWidget*>(window->startPage));
}
