// A row of widgets that goes on in a further row when its width runs short, so that no button
// of it is ever cut off (a plain box layout squeezes them below their text). Items keep their
// size hint and their order, left-aligned. GUI thread; the layout owns its items.
#pragma once

#include <QLayout>
#include <QList>

namespace CorvelaneVideo {

class WrappingRow : public QLayout {
public:
    explicit WrappingRow(QWidget* parent = nullptr);
    ~WrappingRow() override;

    void addItem(QLayoutItem* item) override;
    int count() const override;
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    Qt::Orientations expandingDirections() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;
    QSize minimumSize() const override;
    QSize sizeHint() const override;
    void setGeometry(const QRect& rect) override;

private:
    // Lays the items out in RECT (only measures when PLACE is false); the height used.
    int arrange(const QRect& rect, bool place) const;
    int gap(Qt::Orientation orientation) const;

    QList<QLayoutItem*> items;
};

}  // namespace CorvelaneVideo
