// Full screen: the control bar drawn over the picture as an overlay image, the mouse passed on
// to it, the idle hiding of controls and cursor, and the seek bar's hover preview.
#include "window/main/MainWindow.h"

#include "render/overlay/OverlayImage.h"
#include "render/widget/VideoRenderer.h"
#include "window/controls/ControlBar.h"
#include "window/controls/PreviewPopup.h"
#include "window/controls/TimelinePreviews.h"
#include "window/details/SourceDetails.h"
#include "window/texts/TimeTexts.h"

#include <QApplication>
#include <QCursor>
#include <QFrame>
#include <QImage>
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

namespace CorvelaneVideo {

namespace {

void clearOverlay(VideoRenderer* renderer, QByteArray& bytes)
{
    renderer->setOverlay(nullptr, 0, 0);
    bytes.clear();
}

}  // namespace

void MainWindow::setFullScreen(bool on)
{
    if (on == fullScreen)
        return;
    if (on && !(controller->hasVideo && pages->currentWidget() == playerPage))
        return;
    fullScreen = on;
    controlBar->setFullScreen(on);
    playerPage->layout()->setContentsMargins(on ? QMargins() : QMargins(14, 10, 14, 10));
    viewFrame->setProperty("flat", on);
    viewFrame->style()->unpolish(viewFrame);
    viewFrame->style()->polish(viewFrame);
    // A frame takes its border width anew only on a style change, so the picture reaches the
    // screen's edges.
    QEvent styleChange(QEvent::StyleChange);
    QApplication::sendEvent(viewFrame, &styleChange);
    if (on) {
        wasMaximized = isMaximized();
        topBar->hide();
        detailsColumn->hide();
        mainColumnLayout->removeWidget(controlBar);
        controlBar->setParent(nullptr, Qt::Tool | Qt::FramelessWindowHint);
        controlBar->setAttribute(Qt::WA_DontShowOnScreen);
        controlBar->setFloating(true);
        controlBar->show();
        showFullScreen();
        idleTimer.start();
        lastActivity = elapsedMs();
        overlayTimer.start();
        overlayShown = true;
        updateOverlay(true);
        return;
    }
    idleTimer.stop();
    overlayTimer.stop();
    overlayShown = false;
    clearOverlay(renderer, overlayPixels);
    unsetCursor();
    renderer->unsetCursor();
    overlayPressed = nullptr;
    controlBar->hide();
    controlBar->setAttribute(Qt::WA_DontShowOnScreen, false);
    controlBar->setFloating(false);
    controlBar->setMinimumWidth(0);
    controlBar->setMaximumWidth(QWIDGETSIZE_MAX);
    controlBar->setParent(mainColumn);
    mainColumnLayout->addWidget(controlBar);
    controlBar->show();
    topBar->show();
    detailsColumn->setVisible(detailsVisible);
    if (wasMaximized)
        showMaximized();
    else
        showNormal();
    updateChrome();
}

void MainWindow::updateOverlay(bool force)
{
    if (!fullScreen || !overlayShown)
        return;
    const double ratio = renderer->devicePixelRatioF();
    const int width = renderer->width();
    const int height = renderer->height();
    if (width < 200 || height < 120)
        return;
    const int barWidth = std::max(320, std::min(width - 64, 960));
    controlBar->setFixedWidth(barWidth);
    const int barHeight = controlBar->sizeHint().height();
    controlBar->setGeometry(0, 0, barWidth, barHeight);
    controlBar->layout()->activate();
    const QRect bar((width - barWidth) / 2, height - barHeight - 32, barWidth, barHeight);

    QImage preview;
    if (previewHovering)
        preview = PreviewPopup::render(timelinePreviews->image(previewSeconds), formatTime(previewSeconds), ratio);
    const int previewWidth = preview.isNull() ? 0 : static_cast<int>(preview.width() / ratio);
    const int previewHeight = preview.isNull() ? 0 : static_cast<int>(preview.height() / ratio);
    const int lift = preview.isNull() ? 0 : previewHeight + 12;

    QImage image(static_cast<int>(barWidth * ratio), static_cast<int>((barHeight + lift) * ratio),
                 QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        if (!preview.isNull()) {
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
    const QByteArray bytes(reinterpret_cast<const char*>(image.constBits()), static_cast<qsizetype>(image.sizeInBytes()));
    if (!force && bytes == overlayPixels && overlay == overlayPictureRect)
        return;
    overlayPixels = bytes;
    overlayPictureRect = overlay;
    overlayBarRect = bar;
    OverlayImage handed;
    handed.width = image.width();
    handed.height = image.height();
    handed.pixels.assign(image.constBits(), image.constBits() + image.sizeInBytes());
    renderer->setOverlay(&handed, static_cast<int>(overlay.x() * ratio), static_cast<int>(overlay.y() * ratio));
}

bool MainWindow::forwardOverlayMouse(QEvent::Type type, QMouseEvent* event)
{
    const QPoint p = event->position().toPoint();
    if (!overlayPressed && !overlayBarRect.contains(p)) {
        if (previewHovering)
            hidePreview();
        return false;
    }
    const QPoint q = p - overlayBarRect.topLeft();
    QWidget* target = overlayPressed;
    if (!target)
        target = controlBar->childAt(q);
    if (!target)
        target = controlBar;
    if (type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick)
        overlayPressed = target;
    const QEvent::Type sent = type == QEvent::MouseButtonDblClick ? QEvent::MouseButtonPress : type;
    QMouseEvent forwarded(sent, QPointF(target->mapFrom(controlBar, q)), event->globalPosition(), event->button(),
                          event->buttons(), event->modifiers(), QPointingDevice::primaryPointingDevice());
    QApplication::sendEvent(target, &forwarded);
    if (type == QEvent::MouseButtonRelease)
        overlayPressed = nullptr;
    updateOverlay(false);
    return true;
}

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
    previewHovering = false;
    previewPopup->hide();
    if (fullScreen) {
        controlBar->endHover();
        updateOverlay(true);
    }
}

}  // namespace CorvelaneVideo
