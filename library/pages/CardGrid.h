// The grid of cards of the library pages: a list view whose PageUp and PageDown move by the
// whole rows of cards the view shows (at least one). Qt's own page step in icon mode is the
// view's height less two cards, which with cards this tall is often nothing at all.
// GUI thread.
#pragma once

#include <QListView>

namespace CorvelaneVideo {

class CardGrid : public QListView {
public:
    explicit CardGrid(QWidget* parent = nullptr);

protected:
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
};

}  // namespace CorvelaneVideo
