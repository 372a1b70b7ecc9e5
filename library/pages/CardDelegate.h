// Paints the cards of the library's grids and strips from the card roles: picture slot, badge,
// star, resume bar, title and detail line, in a normal and a large size. GUI thread; a child of
// its view. Pictures are read once, scaled down to the large slot, and kept in a small cache.
#pragma once

#include <QCache>
#include <QPixmap>
#include <QStyledItemDelegate>

namespace CorvelaneVideo {

// The picture of a card read from PATH, at most the large slot's size at DEVICEPIXELRATIO; a
// null picture when it cannot be read or is no regular file (links followed).
QPixmap loadCardPicture(const QString& path, qreal devicePixelRatio);

class CardDelegate : public QStyledItemDelegate {
    Q_OBJECT

public:
    explicit CardDelegate(QObject* parent = nullptr);
    ~CardDelegate() override;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    bool largeCards = false;

    // Drops the cached picture of PATH, so that a picture saved anew there is read again.
    void forgetPicture(const QString& path);

private:
    const QPixmap* picture(const QString& path, qreal devicePixelRatio) const;

    mutable QCache<QString, QPixmap> pixmapCache{400};
};

}  // namespace CorvelaneVideo
