/*
 * Works in seconds and uses the slider's integer value only to show the handle; requested times
 * come from the mouse's x. A press starts a drag, moves shift the handle, and the release emits
 * the one seek request. hoverX_ is the hovered pixel, negative when there is none, and decides
 * whether the bubble is painted. While the duration is zero the slider is disabled and mouse and
 * positions are ignored.
 */
#include "ui/controls/SeekSlider.h"

#include "ui/texts/TimeTexts.h"

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace CorvelaneVideo {

namespace {
// Sets how finely the handle can move: for a two-hour file one step is 0.72 seconds.
constexpr int kValueRange = 10000;
}

SeekSlider::SeekSlider(QWidget* parent) : QSlider(Qt::Horizontal, parent)
{
    setRange(0, kValueRange);
    // Without tracking, move events come only while a button is held, and there would be no hover.
    setMouseTracking(true);
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::PointingHandCursor);
    setMinimumHeight(40);
    setEnabled(false);
}

SeekSlider::~SeekSlider() = default;

void SeekSlider::setDuration(double seconds)
{
    // NaN, infinite and negative durations all become 0, which the other methods take as nothing
    // to seek in.
    duration_ = std::isfinite(seconds) ? std::max(seconds, 0.0) : 0.0;
    setEnabled(duration_ > 0);
}

void SeekSlider::setPosition(double seconds)
{
    // During a drag the handle belongs to the mouse; playback would otherwise pull it away.
    if (dragging_ || !(duration_ > 0))
        return;
    showSeconds(seconds);
}

void SeekSlider::setMarks(const std::vector<double>& seconds)
{
    marks_ = seconds;
    update();
}

double SeekSlider::secondsAt(int x) const
{
    // Dividing by width minus one lets the last pixel reach the full duration: at width 501, x 250
    // is exactly half. The clamp covers drags beyond either end.
    const double span = std::max(width() - 1, 1);
    return std::clamp(x / span, 0.0, 1.0) * duration_;
}

// Blocked so that a position shown never turns into a request.
void SeekSlider::showSeconds(double seconds)
{
    // NaN is sorted out first because clamp would let it through to the integer conversion.
    const double fraction = duration_ > 0 && !std::isnan(seconds) ? std::clamp(seconds / duration_, 0.0, 1.0) : 0.0;
    const QSignalBlocker blocker(this);
    setValue(static_cast<int>(std::trunc(fraction * kValueRange)));
}

void SeekSlider::endHoverNow()
{
    hoverX_ = -1;
    update();
    emit hoverEnded();
}

// The base press handling is skipped on purpose: it would page-step towards the pointer.
void SeekSlider::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !(duration_ > 0))
        return;
    dragging_ = true;
    showSeconds(secondsAt(static_cast<int>(event->position().x())));
}

void SeekSlider::mouseMoveEvent(QMouseEvent* event)
{
    if (!(duration_ > 0))
        return;
    const int x = static_cast<int>(event->position().x());
    if (dragging_)
        showSeconds(secondsAt(x));
    // Purely vertical movement leaves x unchanged and is not reported again. A drag past the left
    // edge gives a negative x, which ends the hover but not the drag.
    if (x == hoverX_)
        return;
    hoverX_ = x;
    update();
    if (x < 0)
        emit hoverEnded();
    else
        emit hoverMoved(secondsAt(x), x);
}

void SeekSlider::mouseReleaseEvent(QMouseEvent* event)
{
    if (!dragging_)
        return;
    // Cleared before the signal, so a slot that calls setPosition right away is not refused.
    dragging_ = false;
    emit seekRequested(secondsAt(static_cast<int>(event->position().x())));
    // leaveEvent ignores a mouse that leaves during a drag, so the hover is ended here instead.
    if (!rect().contains(event->position().toPoint()) && hoverX_ >= 0)
        endHoverNow();
}

void SeekSlider::leaveEvent(QEvent* event)
{
    if (!dragging_ && hoverX_ >= 0)
        endHoverNow();
    QSlider::leaveEvent(event);
}

void SeekSlider::paintEvent(QPaintEvent* event)
{
    QSlider::paintEvent(event);
    if (!(duration_ > 0))
        return;
    QPainter painter(this);
    paintMarks(painter);
    if (hoverX_ >= 0)
        paintBubble(painter);
}

void SeekSlider::paintMarks(QPainter& painter) const
{
    if (marks_.empty())
        return;
    QPen pen(QColor(214, 164, 109, 150), 1, Qt::SolidLine, Qt::SquareCap);
    painter.setPen(pen);
    const int middle = height() / 2;
    const double span = std::max(width() - 1, 1);
    for (double mark : marks_) {
        // Written as a negation so that NaN is skipped too, along with marks in the first half
        // second or at the end.
        if (!(mark > 0.5 && mark < duration_))
            continue;
        const int x = static_cast<int>(std::trunc(mark / duration_ * span));
        painter.drawLine(x, middle - 3, x, middle + 11);
    }
}

// The box is as wide as the duration's text, so it keeps its width while the mouse moves.
void SeekSlider::paintBubble(QPainter& painter) const
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QFont bubbleFont = font();
    bubbleFont.setPixelSize(12);
    painter.setFont(bubbleFont);
    const QFontMetrics metrics(bubbleFont);
    const int boxWidth = metrics.horizontalAdvance(formatTime(duration_)) + 16;
    // Keeps the box inside the slider near both ends; the inner max keeps clamp's upper bound from
    // falling below its lower one.
    const int left = std::clamp(hoverX_ - boxWidth / 2, 0, std::max(width() - boxWidth, 0));
    const QRectF box = QRectF(left, 0, boxWidth, 18).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(QColor(0x4a, 0x39, 0x2a));
    painter.setBrush(QColor(0x14, 0x16, 0x1a));
    painter.drawRoundedRect(box, 4, 4);
    painter.setPen(QColor(0xef, 0xe9, 0xdf));
    painter.drawText(box, Qt::AlignCenter, formatTime(secondsAt(hoverX_)));
    painter.restore();
}

}  // namespace CorvelaneVideo
