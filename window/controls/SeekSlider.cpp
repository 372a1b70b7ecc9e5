/*
 * Paints the seek bar and turns mouse positions into times. Pressing the left button starts a drag
 * that moves only the knob; the seek is requested once, on release. Painting and secondsAt share
 * the same margin and span, so the knob sits under the mouse, and a duration of 0 turns off
 * dragging and hover reports.
 */
#include "window/controls/SeekSlider.h"

#include "window/theme/ThemeColors.h"

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

namespace CorvelaneVideo {

namespace {
// Equal to the knob's radius, so the knob isn't cut off at either end of the groove.
constexpr int kMargin = 6;
}

SeekSlider::SeekSlider(QWidget* parent) : QWidget(parent)
{
    // Without tracking, Qt sends move events only while a button is held, and hovering would go
    // unnoticed.
    setMouseTracking(true);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QSize SeekSlider::sizeHint() const { return {200, 18}; }

void SeekSlider::setDuration(double seconds)
{
    // A negative or NaN duration fails the comparison and becomes 0, which means no known length.
    duration_ = seconds > 0 ? seconds : 0.0;
    update();
}

void SeekSlider::setPosition(double seconds)
{
    position_ = seconds;
    update();
}

void SeekSlider::setMarks(const std::vector<double>& seconds)
{
    marks_ = seconds;
    update();
}

// With a width of 212 the span is 200, so x = 56 gives (56 - 6) / 200 = 0.25, or 20 s of an 80 s
// file. Positions beyond the groove clamp to the start or the end.
double SeekSlider::secondsAt(int x) const
{
    const int span = std::max(1, width() - 2 * kMargin);
    const double fraction = std::clamp(static_cast<double>(x - kMargin) / span, 0.0, 1.0);
    return fraction * duration_;
}

void SeekSlider::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const int span = std::max(1, width() - 2 * kMargin);
    const double fraction = duration_ > 0 ? std::clamp(position_ / duration_, 0.0, 1.0) : 0.0;
    const QRectF groove(kMargin, height() / 2.0 - 2, span, 4);
    p.setPen(Qt::NoPen);
    p.setBrush(borderColor());
    p.drawRoundedRect(groove, 2, 2);
    p.setBrush(accentColor());
    p.drawRoundedRect(QRectF(groove.left(), groove.top(), span * fraction, 4), 2, 2);
    p.setBrush(mutedTextColor());
    // Marks at the very start or end are left out.
    for (double mark : marks_)
        if (duration_ > 0 && mark > 0 && mark < duration_)
            p.drawRect(QRectF(kMargin + span * mark / duration_ - 1, groove.top(), 2, 4));
    p.setBrush(accentLightColor());
    p.drawEllipse(QPointF(kMargin + span * fraction, height() / 2.0), 6, 6);
}

void SeekSlider::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || duration_ <= 0)
        return;
    dragging_ = true;
    position_ = secondsAt(event->position().toPoint().x());
    update();
}

void SeekSlider::mouseMoveEvent(QMouseEvent* event)
{
    const int x = event->position().toPoint().x();
    if (dragging_) {
        position_ = secondsAt(x);
        update();
    }
    if (duration_ > 0)
        emit hoverMoved(secondsAt(x), x);
}

void SeekSlider::mouseReleaseEvent(QMouseEvent* event)
{
    if (!dragging_ || event->button() != Qt::LeftButton)
        return;
    dragging_ = false;
    // The time comes from the release point, not from position_, so a setPosition arriving during
    // the drag can't change the requested time.
    emit seekRequested(secondsAt(event->position().toPoint().x()));
}

void SeekSlider::leaveEvent(QEvent* event)
{
    QWidget::leaveEvent(event);
    emit hoverEnded();
}

}  // namespace CorvelaneVideo
