/*
 * Flows items from left to right and starts a further row when the next one no longer fits.
 * arrange() is the one routine for that: heightForWidth() runs it only to measure, setGeometry()
 * to place, so the height promised to the parent layout matches the rows drawn. Items that report
 * themselves empty, such as hidden widgets, take neither room nor gap.
 */
#include "library/pages/WrappingRow.h"

#include <QStyle>
#include <QWidget>

namespace CorvelaneVideo {

WrappingRow::WrappingRow(QWidget* parent) : QLayout(parent) {}

WrappingRow::~WrappingRow()
{
    // takeAt(0) unlinks the item before it is deleted and returns null once the list is empty,
    // which ends the loop.
    while (QLayoutItem* item = takeAt(0))
        delete item;
}

void WrappingRow::addItem(QLayoutItem* item)
{
    items.append(item);
}

int WrappingRow::count() const
{
    return static_cast<int>(items.size());
}

QLayoutItem* WrappingRow::itemAt(int index) const
{
    // value() gives null for an index out of range, the end mark QLayout expects when it walks the
    // items.
    return items.value(index);
}

QLayoutItem* WrappingRow::takeAt(int index)
{
    return index >= 0 && index < items.size() ? items.takeAt(index) : nullptr;
}

Qt::Orientations WrappingRow::expandingDirections() const
{
    return {};
}

bool WrappingRow::hasHeightForWidth() const
{
    return true;
}

int WrappingRow::heightForWidth(int width) const
{
    return arrange(QRect(0, 0, width, 0), false);
}

// As narrow as its widest item: every other width is reached by wrapping.
QSize WrappingRow::minimumSize() const
{
    QSize size;
    for (const QLayoutItem* item : items) {
        if (!item->isEmpty())
            size = size.expandedTo(item->minimumSize());
    }
    const QMargins margins = contentsMargins();
    return size + QSize(margins.left() + margins.right(), margins.top() + margins.bottom());
}

// Everything in one row.
QSize WrappingRow::sizeHint() const
{
    int width = 0;
    int height = 0;
    int shown = 0;
    for (const QLayoutItem* item : items) {
        if (item->isEmpty())
            continue;
        // The gap counts from the second shown item on: widths 50, 60 and 70 with a gap of 6 make
        // 192.
        width += item->sizeHint().width() + (shown++ > 0 ? gap(Qt::Horizontal) : 0);
        height = std::max(height, item->sizeHint().height());
    }
    const QMargins margins = contentsMargins();
    return {width + margins.left() + margins.right(), height + margins.top() + margins.bottom()};
}

void WrappingRow::setGeometry(const QRect& rect)
{
    QLayout::setGeometry(rect);
    arrange(rect, true);
}

int WrappingRow::arrange(const QRect& rect, bool place) const
{
    const QRect area = rect.marginsRemoved(contentsMargins());
    int x = area.x();
    int y = area.y();
    int rowHeight = 0;
    for (QLayoutItem* item : items) {
        if (item->isEmpty())
            continue;
        const QSize size = item->sizeHint().boundedTo(QSize(area.width(), QWIDGETSIZE_MAX));
        // The first item of a row never wraps, however narrow the area, so no empty row arises. In
        // an area 200 wide with a gap of 6, items of 90 start at 0 and 96; the third would end at
        // 282 and goes to the next row.
        if (x > area.x() && x + size.width() > area.x() + area.width()) {
            x = area.x();
            y += rowHeight + gap(Qt::Vertical);
            rowHeight = 0;
        }
        if (place)
            item->setGeometry(QRect(QPoint(x, y), size));
        x += size.width() + gap(Qt::Horizontal);
        rowHeight = std::max(rowHeight, size.height());
    }
    const QMargins margins = contentsMargins();
    // y already includes rect.y() and the top margin, so only the former is taken off and the
    // bottom margin added.
    return y + rowHeight - rect.y() + margins.bottom();
}

// The spacing set on the layout, else the style's, as a box layout has it.
int WrappingRow::gap(Qt::Orientation orientation) const
{
    if (spacing() >= 0)
        return spacing();
    const QWidget* owner = parentWidget();
    if (!owner)
        return 6;
    return owner->style()->layoutSpacing(QSizePolicy::PushButton, QSizePolicy::PushButton, orientation, nullptr,
                                         owner);
}

}  // namespace CorvelaneVideo
