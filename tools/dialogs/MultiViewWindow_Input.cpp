/*
 * Turns keys, mouse events, drops and closing into calls on the tiles. One eventFilter sees both
 * kinds of input: key presses from the whole application, which it narrows to this window and
 * passes to handleKey, and mouse events on a renderer, which go to takeTileMouse with the tile's
 * index. Keys act on the selected tile or on the whole window, while mouse events and drops act on
 * the tile under the pointer. A true result from the filter keeps the event from the widget it was
 * meant for.
 */
#include "tools/dialogs/MultiViewWindow.h"

#include "playback/controller/PlaybackController.h"
#include "render/widget/VideoRenderer.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFrame>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QUrl>

#include <algorithm>
#include <climits>
#include <cmath>

namespace CorvelaneVideo {

namespace {

// Clamped before the cast, since converting a double outside int's range is undefined behaviour.
int roundedToInt(double value)
{
    return static_cast<int>(std::clamp(std::round(value), static_cast<double>(INT_MIN), static_cast<double>(INT_MAX)));
}

}  // namespace

// Compares addresses, so frames, labels and other widgets give -1.
int MultiViewWindow::tileOfRenderer(const QObject* watched) const
{
    for (int i = 0; i < tileCount(); ++i) {
        if (tiles[static_cast<std::size_t>(i)]->renderer == watched)
            return i;
    }
    return -1;
}

bool MultiViewWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        // An open menu or other popup takes its own keys (Up, Down, Return).
        if (QApplication::activePopupWidget() || QApplication::activeWindow() != this)
            return false;
        // A focused list needs the arrow keys for its own entries.
        if (qobject_cast<QComboBox*>(QApplication::focusWidget()))
            return false;
        auto* key = static_cast<QKeyEvent*>(event);
        // Shift is let through because handleKey uses it for the longer step.
        if (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier))
            return false;
        handleKey(key->key(), key->modifiers());
        // Taking the event keeps a focused button from being pressed by Space as well.
        return true;
    }
    const int index = tileOfRenderer(watched);
    if (index >= 0)
        return takeTileMouse(index, event);
    return false;
}

bool MultiViewWindow::takeTileMouse(int index, QEvent* event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton)
            selectAndRefresh(index);
        // Passed on after selecting. The right button does nothing until its release, which opens
        // the menu.
        return false;
    case QEvent::MouseButtonDblClick:
        toggleMaximised(index);
        return true;
    case QEvent::MouseButtonRelease: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() != Qt::RightButton)
            return false;
        selectTile(index);
        showTileMenu(index, mouse->globalPosition().toPoint());
        return true;
    }
    default: return false;
    }
}

void MultiViewWindow::handleKey(int key, Qt::KeyboardModifiers modifiers)
{
    PlaybackController* controller = tiles[static_cast<std::size_t>(selected)]->controller.get();
    // With no controller the position is 0, so Left asks for 0 and Right for 5 seconds.
    const double position = controller ? controller->position() : 0.0;
    const double step = (modifiers & Qt::ShiftModifier) ? 30.0 : 5.0;
    switch (key) {
    case Qt::Key_Space:
        if (anyPlaying())
            pauseAll();
        else
            playAll();
        break;
    case Qt::Key_F:
    case Qt::Key_Return:
    case Qt::Key_Enter: toggleFullScreen(); break;
    case Qt::Key_M:
        // The volume is left alone, so unmuting returns to the earlier level.
        muted = !muted;
        applyVolumes();
        refreshBar();
        break;
    case Qt::Key_O: openFileForTile(selected); break;
    case Qt::Key_Escape:
        // One step per press: the first leaves full screen, the next restores a maximised tile.
        if (isFullScreen()) {
            showNormal();
        } else if (maximised >= 0) {
            maximised = -1;
            layoutGrid();
        }
        break;
    // Wraps round: with four tiles, index 3 goes to 0. The max keeps the divisor from being zero.
    case Qt::Key_Tab: selectTile((selected + 1) % std::max(tileCount(), 1)); break;
    // At 12 seconds with Shift, 12 - 30 is raised to 0.
    case Qt::Key_Left: seek(std::max(position - step, 0.0)); break;
    case Qt::Key_Right: seek(position + step); break;
    case Qt::Key_Up:
        // Raising the volume also unmutes; lowering it leaves the mute as it is.
        muted = false;
        volume = std::min(volume + 0.05f, 1.0f);
        applyVolumes();
        refreshBar();
        break;
    case Qt::Key_Down:
        volume = std::max(volume - 0.05f, 0.0f);
        applyVolumes();
        refreshBar();
        break;
    default:
        // The digit keys have consecutive codes, so 3 gives index 2.
        if (key >= Qt::Key_1 && key <= Qt::Key_6)
            selectTile(key - Qt::Key_1);
        break;
    }
}

// Closing a widget by default only hides it, so without the pause the files would play on unseen.
void MultiViewWindow::closeEvent(QCloseEvent* event)
{
    for (const auto& tile : tiles) {
        if (tile->controller)
            tile->controller->pause();
    }
    QWidget::closeEvent(event);
}

void MultiViewWindow::dragEnterEvent(QDragEnterEvent* event)
{
    if (event->mimeData()->hasUrls())
        event->acceptProposedAction();
}

// The first local file goes to the tile under the pointer and the others to loadFiles. A drop
// outside every tile leaves the whole list to loadFiles.
void MultiViewWindow::dropEvent(QDropEvent* event)
{
    std::vector<std::wstring> paths;
    for (const QUrl& url : event->mimeData()->urls()) {
        if (url.isLocalFile())
            paths.push_back(url.toLocalFile().toStdWString());
    }
    if (paths.empty())
        return;
    const QPointF at = event->position();
    const QPoint point(roundedToInt(at.x()), roundedToInt(at.y()));
    for (int i = 0; i < tileCount(); ++i) {
        QFrame* frame = tiles[static_cast<std::size_t>(i)]->frame;
        // A frame's geometry is relative to its parent, the grid's holder, while the drop point is
        // relative to the window.
        const QPoint local = frame->parentWidget()->mapFrom(this, point);
        // Frames hidden behind a maximised one keep their old geometry and could otherwise catch
        // the drop.
        if (frame->isVisible() && frame->geometry().contains(local)) {
            loadIntoTile(i, paths.front(), 0.0);
            selectAndRefresh(i);
            paths.erase(paths.begin());
            break;
        }
    }
    loadFiles(paths);
    event->acceptProposedAction();
}

}  // namespace CorvelaneVideo
