#include "library/pages/CardGrid.h"

#include <algorithm>

namespace CorvelaneVideo {

CardGrid::CardGrid(QWidget* parent) : QListView(parent) {}

QModelIndex CardGrid::moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers)
{
    const QModelIndex current = currentIndex();
    if ((action != MovePageUp && action != MovePageDown) || !current.isValid() || !model())
        return QListView::moveCursor(action, modifiers);
    const QRect card = visualRect(current);
    const int rowHeight = std::max(1, card.height() + spacing());
    const int rows = std::max(1, viewport()->height() / rowHeight);
    const int step = (action == MovePageDown ? 1 : -1) * rows * rowHeight;
    const QModelIndex target = indexAt(card.center() + QPoint(0, step));
    if (target.isValid())
        return target;
    // Past the last row (or a last row too short for this column), or above the first.
    return model()->index(action == MovePageDown ? model()->rowCount() - 1 : 0, 0);
}

}  // namespace CorvelaneVideo
