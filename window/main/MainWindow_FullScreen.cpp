// Full screen: the control bar drawn over the picture as an overlay image, the mouse passed on
// to it, the idle hiding of controls and cursor, and the seek bar's hover preview.
#include "window/main/MainWindow.h"

#include "render/overlay/OverlayImage.h"
#include "render/widget/VideoRenderer.h"
#include "ui/controls/ControlBar.h"
#include "ui/controls/PreviewPopup.h"
#include "ui/controls/TimelinePreviews.h"
#include "window/details/SourceDetails.h"
#include "ui/texts/TimeTexts.h"

#include <QApplication>
#include <QCursor>
#include <QFrame>
#include <QImage>
#include <QLabel>
#include <QLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointingDevice>
#include <QStackedWidget>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <vector>

namespace CorvelaneVideo {

namespace {

// Takes the control bar's image off the picture and lets the bottom subtitles down again. BYTES is
// the caller's copy of the last image; emptying it makes the comparison in updateOverlay fail, so
// the bar is handed over again when it returns, even with the same pixels.
void clearOverlay(VideoRenderer* renderer, QByteArray& bytes)
{
    renderer->setOverlay(nullptr, 0, 0);
    renderer->setSubtitleClearance(0);
    bytes.clear();
}

// How wide the floating parts are on a renderer WIDTH wide: the bar's width, also for the messages.
int floatingWidth(int width)
{
    // A renderer 1920 wide gives 960, one 800 wide gives 736; from 384 down the floor of 320
    // holds.
    return std::max(320, std::min(width - 64, 960));
}

// The gap between the floating parts and the picture's edge, and between them.
constexpr int kEdgeGap = 32;
constexpr int kPartGap = 8;

// Out of the window's layout into a widget of its own that lays itself out and paints but is
// never put on the screen; shown as it was.
void takeOffScreen(QWidget* widget)
{
    // Read before setParent, which hides the widget. isHidden tells whether the widget itself was
    // hidden, whatever the state of its parents.
    const bool shown = !widget->isHidden();
    widget->setParent(nullptr, Qt::Tool | Qt::FramelessWindowHint);
    widget->setAttribute(Qt::WA_DontShowOnScreen);
    // Shown only after the attribute is set: Qt then counts the widget as visible, which
    // updateMessageOverlay asks about, yet no window comes up.
    widget->setVisible(shown);
}

// Back into LAYOUT at INDEX, shown as it was, at the layout's width again.
void putBack(QWidget* widget, QWidget* parent, QVBoxLayout* layout, int index)
{
    const bool shown = !widget->isHidden();
    // The widget is still a top-level window here, so it is hidden before the attribute that keeps
    // it off the screen is dropped.
    widget->hide();
    widget->setAttribute(Qt::WA_DontShowOnScreen, false);
    // Undoes the fixed width set by updateMessageOverlay, which had pinned both the minimum and
    // the maximum.
    widget->setMinimumWidth(0);
    widget->setMaximumWidth(QWIDGETSIZE_MAX);
    widget->setParent(parent);
    layout->insertWidget(index, widget);
    widget->setVisible(shown);
}

// Wrapped text needs more height on a narrow part, so the height is asked for at this width where
// the widget can tell; the size hint only fits the widget's own preferred width.
int heightAtWidth(QWidget* widget, int width)
{
    return widget->hasHeightForWidth() ? widget->heightForWidth(width) : widget->sizeHint().height();
}

// A deep copy, since it is kept for the next comparison after the image is gone.
QByteArray bytesOf(const QImage& image)
{
    return QByteArray(reinterpret_cast<const char*>(image.constBits()), static_cast<qsizetype>(image.sizeInBytes()));
}

// The size is in device pixels, and the rows follow each other without padding because both
// callers use a format of four bytes per pixel.
OverlayImage overlayOf(const QImage& image)
{
    OverlayImage handed;
    handed.width = image.width();
    handed.height = image.height();
    handed.pixels.assign(image.constBits(), image.constBits() + image.sizeInBytes());
    return handed;
}

}  // namespace

// Going in, the banner, the offer bar and the control bar leave the layout and live on as
// off-screen widgets whose pictures are handed to the renderer; going out, each step is undone.
// Asking for the current state does nothing.
void MainWindow::setFullScreen(bool on)
{
    if (on == fullScreen)
        return;
    // Only entering can be refused: without a video, or while another page is in front.
    if (on && !(controller->hasVideo && pages->currentWidget() == playerPage))
        return;
    fullScreen = on;
    controlBar->setFullScreen(on);
    playerPage->layout()->setContentsMargins(on ? QMargins() : QMargins(14, 10, 14, 10));
    viewFrame->setProperty("flat", on);
    // Style sheet rules that depend on a property are not applied again when it changes, so the
    // style is taken off and put on anew.
    viewFrame->style()->unpolish(viewFrame);
    viewFrame->style()->polish(viewFrame);
    // A frame takes its border width anew only on a style change, so the picture reaches the
    // screen's edges.
    QEvent styleChange(QEvent::StyleChange);
    QApplication::sendEvent(viewFrame, &styleChange);
    if (on) {
        // Must be read before showFullScreen changes the window state; leaving uses it to choose
        // between maximized and normal.
        wasMaximized = isMaximized();
        topBar->hide();
        detailsColumn->hide();
        // Nothing but the picture takes space: the messages are drawn over it.
        for (QWidget* part : std::initializer_list<QWidget*>{banner, offerBar}) {
            mainColumnLayout->removeWidget(part);
            takeOffScreen(part);
        }
        mainColumnLayout->removeWidget(controlBar);
        controlBar->setParent(nullptr, Qt::Tool | Qt::FramelessWindowHint);
        controlBar->setAttribute(Qt::WA_DontShowOnScreen);
        controlBar->setFloating(true);
        controlBar->show();
        showFullScreen();
        idleTimer.start();
        // The idle time counts from here, so the controls stay up for at least idleTimeout after
        // entering.
        lastActivity = elapsedMs();
        overlayTimer.start();
        // Set before the first drawing, because updateOverlay returns at once while it is false.
        overlayShown = true;
        updateOverlay(true);
        updateMessageOverlay(true);
        return;
    }
    idleTimer.stop();
    overlayTimer.stop();
    overlayShown = false;
    clearOverlay(renderer, overlayPixels);
    // idleCheck blanks the cursor on both the window and the renderer, so both get theirs back.
    unsetCursor();
    renderer->unsetCursor();
    // A press whose release never came would otherwise hold the mouse on its widget at the next
    // full screen.
    overlayPressed = nullptr;
    controlBar->hide();
    controlBar->setAttribute(Qt::WA_DontShowOnScreen, false);
    controlBar->setFloating(false);
    controlBar->setMinimumWidth(0);
    controlBar->setMaximumWidth(QWIDGETSIZE_MAX);
    controlBar->setParent(mainColumn);
    mainColumnLayout->addWidget(controlBar);
    controlBar->show();
    renderer->setMessageOverlay(nullptr, 0, 0);
    messageOverlayPixels.clear();
    messageOverlayRect = offerOverlayRect = QRect();
    // Below the top bar, as they were made.
    putBack(banner, mainColumn, mainColumnLayout, mainColumnLayout->indexOf(topBar) + 1);
    // The banner goes in first because this index is counted from it: with the top bar at 0, the
    // banner lands at 1 and the offer bar at 2.
    putBack(offerBar, mainColumn, mainColumnLayout, mainColumnLayout->indexOf(banner) + 1);
    topBar->show();
    detailsColumn->setVisible(detailsVisible);
    if (wasMaximized)
        showMaximized();
    else
        showNormal();
    updateChrome();
}

// Draws the control bar, with the hover preview above it, into one image and hands it to the
// renderer if the pixels or the place changed, or with FORCE. Rectangles are kept in the
// renderer's logical coordinates, as the mouse uses them; only what goes to the renderer is
// multiplied by the pixel ratio.
void MainWindow::updateOverlay(bool force)
{
    if (!fullScreen || !overlayShown)
        return;
    const double ratio = renderer->devicePixelRatioF();
    const int width = renderer->width();
    const int height = renderer->height();
    if (width < 200 || height < 120)
        return;
    const int barWidth = floatingWidth(width);
    // The width is fixed before the height is asked for, and the layout is activated by hand so
    // that the children are in place before they are rendered.
    controlBar->setFixedWidth(barWidth);
    const int barHeight = controlBar->sizeHint().height();
    controlBar->setGeometry(0, 0, barWidth, barHeight);
    controlBar->layout()->activate();
    // On a renderer of 1920 x 1080, a bar 80 high lies at x 480 and y 968. The subtitle clearance
    // is then 1080 - 968 + 12 = 124, or 186 device pixels at a ratio of 1.5.
    const QRect bar((width - barWidth) / 2, height - barHeight - kEdgeGap, barWidth, barHeight);
    // The bottom subtitles stand above the bar while it shows; the preview comes and goes with
    // the pointer, so they do not jump for it.
    renderer->setSubtitleClearance(static_cast<int>((height - bar.y() + 12) * ratio));

    QImage preview;
    if (previewHovering)
        preview = PreviewPopup::render(timelinePreviews->image(previewSeconds), formatTime(previewSeconds), ratio);
    const int previewWidth = preview.isNull() ? 0 : static_cast<int>(preview.width() / ratio);
    const int previewHeight = preview.isNull() ? 0 : static_cast<int>(preview.height() / ratio);
    // The image grows upwards by the preview and a gap of 12: a preview 100 high over a bar 80
    // high makes it 192 high.
    const int lift = preview.isNull() ? 0 : previewHeight + 12;

    QImage image(static_cast<int>(barWidth * ratio), static_cast<int>((barHeight + lift) * ratio),
                 QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    // A new QImage holds undefined pixels, and the corners outside the rounded clip are never
    // painted.
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        if (!preview.isNull()) {
            // Centred on the pointer but kept within the bar: with a bar of 960 and a preview of
            // 200, a pointer at 30 gives 0 and one at 950 gives 760. The inner max keeps the upper
            // bound from falling below 0, which std::clamp does not allow.
            const int x = std::clamp(previewOnBar.x() - previewWidth / 2, 0, std::max(barWidth - previewWidth, 0));
            painter.drawImage(QPoint(x, 0), preview);
        }
        painter.translate(0, lift);
        QPainterPath clip;
        clip.addRoundedRect(QRectF(0, 0, barWidth, barHeight), 10, 10);
        painter.setClipPath(clip);
        controlBar->render(&painter, QPoint(0, 0), QRegion(),
                           QWidget::DrawWindowBackground | QWidget::DrawChildren);
    }
    const QRect overlay(bar.x(), bar.y() - lift, barWidth, barHeight + lift);
    const QByteArray bytes = bytesOf(image);
    // The place is compared too, since a resized window can move a bar whose pixels stay the same.
    if (!force && bytes == overlayPixels && overlay == overlayPictureRect)
        return;
    overlayPixels = bytes;
    overlayPictureRect = overlay;
    // Without the preview's part, so that a click on the preview is not taken for one on the bar.
    overlayBarRect = bar;
    const OverlayImage handed = overlayOf(image);
    renderer->setOverlay(&handed, static_cast<int>(overlay.x() * ratio), static_cast<int>(overlay.y() * ratio));
}

// Stacks the visible ones of banner and offer bar, centred below the picture's top edge, and hands
// them over as one image under the same rule as updateOverlay.
void MainWindow::updateMessageOverlay(bool force)
{
    if (!fullScreen)
        return;
    const double ratio = renderer->devicePixelRatioF();
    const int width = renderer->width();
    std::vector<QWidget*> parts;
    for (QWidget* part : std::initializer_list<QWidget*>{banner, offerBar})
        if (part->isVisible())
            parts.push_back(part);
    if (parts.empty() || width < 200 || renderer->height() < 120) {
        // With nothing handed over before, the renderer is left alone unless forced.
        if (!messageOverlayPixels.isEmpty() || force) {
            renderer->setMessageOverlay(nullptr, 0, 0);
            messageOverlayPixels.clear();
            messageOverlayRect = offerOverlayRect = QRect();
        }
        return;
    }
    const int partWidth = floatingWidth(width);
    std::vector<int> heights;
    int total = 0;
    for (QWidget* part : parts) {
        part->setFixedWidth(partWidth);
        heights.push_back(heightAtWidth(part, partWidth));
        part->setGeometry(0, 0, partWidth, heights.back());
        if (part->layout())
            part->layout()->activate();
        // The gap counts from the second part on: heights of 40 and 50 give 40 + 8 + 50 = 98.
        total += heights.back() + (total > 0 ? kPartGap : 0);
    }
    const QRect area((width - partWidth) / 2, kEdgeGap, partWidth, total);

    QImage image(static_cast<int>(partWidth * ratio), static_cast<int>(total * ratio),
                 QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    QRect offer;
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        int y = 0;
        for (std::size_t i = 0; i < parts.size(); ++i) {
            // Each part has its own offset and clip; without the restore they would add up and cut
            // the next part away.
            painter.save();
            painter.translate(0, y);
            QPainterPath clip;
            clip.addRoundedRect(QRectF(0, 0, partWidth, heights[i]), 10, 10);
            painter.setClipPath(clip);
            parts[i]->render(&painter, QPoint(0, 0), QRegion(), QWidget::DrawWindowBackground | QWidget::DrawChildren);
            painter.restore();
            // Kept in renderer coordinates for the mouse. With the offer bar hidden it stays null
            // and contains no point.
            if (parts[i] == offerBar)
                offer = QRect(area.x(), area.y() + y, partWidth, heights[i]);
            y += heights[i] + kPartGap;
        }
    }
    const QByteArray bytes = bytesOf(image);
    if (!force && bytes == messageOverlayPixels && area == messageOverlayRect)
        return;
    messageOverlayPixels = bytes;
    messageOverlayRect = area;
    offerOverlayRect = offer;
    const OverlayImage handed = overlayOf(image);
    renderer->setMessageOverlay(&handed, static_cast<int>(area.x() * ratio), static_cast<int>(area.y() * ratio));
}

// Sends a mouse event on the renderer to the off-screen widget drawn there, and returns whether
// one took it. The floating parts have no parent, so window() of a pressed child is the offer bar
// or the control bar itself.
bool MainWindow::forwardOverlayMouse(QEvent::Type type, QMouseEvent* event)
{
    const QPoint p = event->position().toPoint();
    // The widget drawn under the pointer: the offer bar over the picture's top whenever it shows,
    // the control bar at the bottom while the controls show; a press keeps its widget.
    QWidget* surface = overlayPressed ? overlayPressed->window() : nullptr;
    if (!surface && offerBar->isVisible() && offerOverlayRect.contains(p))
        surface = offerBar;
    if (!surface && overlayShown && overlayBarRect.contains(p))
        surface = controlBar;
    if (!surface) {
        if (previewHovering)
            hidePreview();
        return false;
    }
    // From the renderer's coordinates to the surface's: (500, 980) on a bar at (480, 968) is (20,
    // 12). During a drag the point may lie outside the surface, and the pressed widget still gets
    // it.
    const QPoint q = p - (surface == offerBar ? offerOverlayRect.topLeft() : overlayBarRect.topLeft());
    QWidget* target = overlayPressed;
    if (!target)
        target = surface->childAt(q);
    if (!target)
        target = surface;
    if (type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick)
        overlayPressed = target;
    // A double click goes on as a second press, so two quick clicks on a button count as two.
    const QEvent::Type sent = type == QEvent::MouseButtonDblClick ? QEvent::MouseButtonPress : type;
    QMouseEvent forwarded(sent, QPointF(target->mapFrom(surface, q)), event->globalPosition(), event->button(),
                          event->buttons(), event->modifiers(), QPointingDevice::primaryPointingDevice());
    QApplication::sendEvent(target, &forwarded);
    if (type == QEvent::MouseButtonRelease)
        overlayPressed = nullptr;
    // The event may have changed how the widgets look, and nothing else paints them. If it ended
    // full screen, both calls return at once.
    updateOverlay(false);
    updateMessageOverlay(false);
    return true;
}

// Hides the controls and the cursor after idleTimeout without activity. A held press or a pointer
// resting on the shown bar renews the time, so the bar does not vanish under the hand.
void MainWindow::idleCheck()
{
    const bool active =
        overlayShown && (overlayPressed || overlayBarRect.contains(renderer->mapFromGlobal(QCursor::pos())));
    if (active) {
        lastActivity = elapsedMs();
        return;
    }
    if (elapsedMs() - lastActivity < idleTimeout)
        return;
    if (overlayShown) {
        overlayShown = false;
        clearOverlay(renderer, overlayPixels);
    }
    renderer->setCursor(Qt::BlankCursor);
    setCursor(Qt::BlankCursor);
}

void MainWindow::showPreviewAt(double seconds, const QPoint& onBar, const QPoint& onScreen)
{
    if (!controller || !controller->hasVideo)
        return;
    previewSeconds = seconds;
    previewHovering = true;
    previewOnBar = onBar;
    previewOnScreen = onScreen;
    timelinePreviews->setHint(seconds);
    updatePreviewPopup();
}

void MainWindow::updatePreviewPopup()
{
    if (!previewHovering)
        return;
    // The preview is part of the control bar's image in full screen, and a popup of its own
    // otherwise.
    if (fullScreen) {
        updateOverlay(true);
        return;
    }
    previewPopup->showAt(timelinePreviews->image(previewSeconds), formatTime(previewSeconds),
                         QPoint(previewOnScreen.x(), previewOnScreen.y() - 22));
}

void MainWindow::hidePreview()
{
    if (!previewHovering)
        return;
    // Cleared first, so that the redraw below leaves the preview out and a nested call returns at
    // once.
    previewHovering = false;
    previewPopup->hide();
    if (fullScreen) {
        controlBar->endHover();
        updateOverlay(true);
    }
}

}  // namespace CorvelaneVideo
