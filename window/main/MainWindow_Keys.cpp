// The window as the application's event filter: keys become player actions, clicks on the
// picture play, pause and toggle full screen, and mouse moves wake the full-screen controls.
#include "window/main/MainWindow.h"

#include "library/pages/LibraryView.h"
#include "render/widget/VideoRenderer.h"
#include "window/inspector/Inspector.h"
#include "window/main/PlayerActions.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QStackedWidget>

namespace CorvelaneVideo {

namespace {

bool isMouseEvent(QEvent::Type type)
{
    return type == QEvent::MouseButtonPress || type == QEvent::MouseButtonRelease ||
           type == QEvent::MouseButtonDblClick || type == QEvent::MouseMove;
}

bool isArrow(int key)
{
    return key == Qt::Key_Left || key == Qt::Key_Right || key == Qt::Key_Up || key == Qt::Key_Down;
}

// Keys a list of cards moves and scrolls by.
bool isListKey(int key)
{
    return key == Qt::Key_PageUp || key == Qt::Key_PageDown || key == Qt::Key_Home;
}

}  // namespace

// Returning true swallows the event. Resizes are only watched; mouse events and key presses are
// offered to filterMouse or filterKey first, and what those decline goes on to QMainWindow's own
// filter.
bool MainWindow::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (type == QEvent::Resize) {
        if (watched == topBar)
            updateTopBar();
        else if (watched == pages && fullScreen) {
            updateOverlay(true);
            updateMessageOverlay(true);
        }
        return QMainWindow::eventFilter(watched, event);
    }
    if (isMouseEvent(type))
        return filterMouse(watched, static_cast<QMouseEvent*>(event)) || QMainWindow::eventFilter(watched, event);
    if (type == QEvent::KeyPress)
        return filterKey(static_cast<QKeyEvent*>(event)) || QMainWindow::eventFilter(watched, event);
    return QMainWindow::eventFilter(watched, event);
}

bool MainWindow::filterMouse(QObject* watched, QMouseEvent* event)
{
    const QEvent::Type type = event->type();
    if (watched == renderer) {
        // In full screen the overlay comes first, so a click it takes neither starts the click
        // timer nor toggles full screen. Moves are forwarded too but do not end here, since the
        // code below needs them to wake the controls.
        if (fullScreen && forwardOverlayMouse(type, event) && type != QEvent::MouseMove)
            return true;
        if (type == QEvent::MouseButtonPress && event->button() == Qt::LeftButton)
            clickTimer.start();
        if (type == QEvent::MouseButtonRelease && event->button() == Qt::RightButton &&
            controller->state != PlaybackController::Closed) {
            showVideoMenu(event->globalPosition().toPoint());
            return true;
        }
        // Qt reports a double click as press, release, double click, release. The first press
        // started the timer; stopping it here keeps that press from also counting as a single
        // click. The second press arrives as MouseButtonDblClick, so it does not start the timer
        // again.
        if (type == QEvent::MouseButtonDblClick) {
            clickTimer.stop();
            setFullScreen(!fullScreen);
            return true;
        }
    }
    static QPoint lastMousePosition;
    if (type == QEvent::MouseMove && fullScreen) {
        const QPoint at = event->globalPosition().toPoint();
        // Only a changed screen position counts as activity: one move can pass this filter for
        // several objects in turn, and a mouse lying still must not keep the controls awake.
        if (at != lastMousePosition) {
            lastMousePosition = at;
            lastActivity = elapsedMs();
            if (!overlayShown) {
                overlayShown = true;
                updateOverlay(true);
            }
            renderer->unsetCursor();
            unsetCursor();
        }
    }
    return false;
}

bool MainWindow::filterKey(QKeyEvent* event)
{
    if (QApplication::activePopupWidget())
        return false;
    QWidget* focus = QApplication::focusWidget();
    const int key = event->key();
    // Tested before the window and line edit checks below, so Esc closes the inspector even while
    // one of its text fields has the focus.
    if (key == Qt::Key_Escape && inspector->isVisible() && focus && inspector->isAncestorOf(focus)) {
        closeInspector();
        return true;
    }
    if (QApplication::activeWindow() != this || qobject_cast<QLineEdit*>(focus))
        return false;
    // A running auto-next countdown takes Esc before the key table does, so in full screen it
    // needs a second Esc to leave.
    if (key == Qt::Key_Escape && autoNextTimer.isActive()) {
        cancelAutoNext();
        return true;
    }
    if (isArrow(key) && pages->currentWidget() != playerPage)
        return false;
    // On the library and playlists pages these belong to the page's list, not to a paused film.
    if (isListKey(key) && pages->currentWidget() == libraryView)
        return false;
    // Shift is let through on purpose: actionForKey tells some keys apart by it.
    if (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return false;
    const PlayerAction action = actionForKey(key, event->modifiers(), fullScreen);
    if (action == NoAction)
        return false;
    // Only keys that map to an action get this far, so other typing does not count as activity.
    lastActivity = elapsedMs();
    if (fullScreen && !overlayShown) {
        overlayShown = true;
        updateOverlay(true);
    }
    runAction(action);
    return true;
}

}  // namespace CorvelaneVideo
