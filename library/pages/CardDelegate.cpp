/*
 * Draws one card from the values its model index gives, and loads the pictures it needs. paint
 * picks one of two geometry tables by largeCards, sizeHint reports the same table's outer size,
 * and the small helpers draw inside the picture slot with the pen switched off. Pictures come
 * through a cache filled on first paint, so a picture file that changes can stay as it was until
 * forgetPicture drops it. After largeCards changes, the view must lay its items out again.
 */
#include "library/pages/CardDelegate.h"

#include "library/pages/LibraryCards.h"
#include "ui/theme/ThemeColors.h"

#include <QFileInfo>
#include <QImageReader>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace CorvelaneVideo {

namespace {

// The sizes of one card size; "bottom" offsets count from the Qt rectangle's last row.
struct CardGeometry {
    QSize hint;
    QSize slot;
    qreal badgeFont;
    int badgeTop;
    int badgeHeight;
    qreal starFont;
    qreal titleFont;
    int titleHeight;
    qreal detailFont;
    int detailTop;
    int detailHeight;
};

constexpr CardGeometry normalCard{{256, 220}, {224, 126}, 8.5, 22, 18, 12, 10, 38, 9, 24, 18};
constexpr CardGeometry largeCard{{384, 330}, {344, 193}, 11, 28, 24, 16, 13, 48, 11.5, 30, 24};

QFont sizedFont(const QFont& base, qreal points)
{
    QFont font = base;
    font.setPointSizeF(points);
    return font;
}

void paintPlaceholder(QPainter* painter, const QRect& slot)
{
    const QPoint c = slot.center();
    const QPoint points[] = {{c.x() - 12, c.y() - 16}, {c.x() + 16, c.y()}, {c.x() - 12, c.y() + 16}};
    painter->setBrush(QColor(42, 38, 32));
    painter->drawPolygon(points, 3);
}

// Sized from the text, with 6 pixels of padding on each side. In both card sizes the badge ends
// five rows above the slot's last row, which leaves the resume bar's four rows free. The pen is
// switched off again for whatever is drawn next.
void paintBadge(QPainter* painter, const QRect& slot, const QString& text, const QFont& font, const CardGeometry& g)
{
    painter->setFont(font);
    const int w = QFontMetrics(font).horizontalAdvance(text);
    const QRect badge(slot.right() - w - 18, slot.bottom() - g.badgeTop, w + 12, g.badgeHeight);
    painter->setBrush(QColor(0, 0, 0, 190));
    painter->drawRoundedRect(badge, 4, 4);
    painter->setPen(textColor());
    painter->drawText(badge, Qt::AlignCenter, text);
    painter->setPen(Qt::NoPen);
}

void paintResumeBar(QPainter* painter, const QRect& slot, double progress)
{
    const int top = slot.bottom() - 3;
    painter->fillRect(QRect(slot.x(), top, slot.width(), 4), QColor(0, 0, 0, 160));
    // Capped at the slot's width; a progress of 0.25 fills 56 pixels of a 224-pixel slot.
    const int filled = static_cast<int>(slot.width() * std::min(progress, 1.0));
    painter->fillRect(QRect(slot.x(), top, filled, 4), accentColor());
}

}  // namespace

QPixmap loadCardPicture(const QString& path, qreal devicePixelRatio)
{
    // Posters and cache names lie in folders outside the program's control: opening a FIFO or a
    // device there would hold the GUI thread, so the type is read first, without opening.
    if (!QFileInfo(path).isFile())
        return {};
    // Posters can be far larger than any card.
    QImageReader reader(path);
    // The large slot is the limit even for normal cards, so one cached picture serves both sizes;
    // at a ratio of 2 that is 688×386 pixels. When the reader cannot tell the size beforehand, the
    // picture is read unscaled.
    const QSize slot = largeCard.slot * devicePixelRatio;
    const QSize size = reader.size();
    if (size.isValid() && (size.width() > slot.width() || size.height() > slot.height()))
        reader.setScaledSize(slot);
    return QPixmap::fromImage(reader.read());
}

CardDelegate::CardDelegate(QObject* parent) : QStyledItemDelegate(parent) {}

CardDelegate::~CardDelegate() = default;

QSize CardDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const
{
    return largeCards ? largeCard.hint : normalCard.hint;
}

void CardDelegate::forgetPicture(const QString& path)
{
    pixmapCache.remove(path);
}

// The cache owns the picture, and a later insert may evict it, so the pointer is good only for the
// paint at hand. A null picture is cached too, which spares an unreadable file a new attempt at
// each paint.
const QPixmap* CardDelegate::picture(const QString& path, qreal devicePixelRatio) const
{
    if (QPixmap* cached = pixmapCache.object(path))
        return cached;
    auto* pixmap = new QPixmap(loadCardPicture(path, devicePixelRatio));
    pixmapCache.insert(path, pixmap, 1);
    return pixmap;
}

void CardDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const CardGeometry& g = largeCards ? largeCard : normalCard;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, true);

    const QRect card = option.rect.adjusted(6, 6, -6, -6);
    const bool selected = option.state.testFlag(QStyle::State_Selected);
    if (selected)
        painter->setPen(QPen(accentColor(), 2));
    else if (option.state.testFlag(QStyle::State_MouseOver))
        painter->setPen(QPen(QColor(106, 82, 56), 1));
    else
        painter->setPen(QPen(borderColor(), 1));
    painter->setBrush(panelColor());
    painter->drawRoundedRect(card, 6, 6);

    const QRect slot(card.x() + 8, card.y() + 8, g.slot.width(), g.slot.height());
    painter->setPen(Qt::NoPen);
    painter->setBrush(QColor(11, 12, 14));
    painter->drawRoundedRect(slot, 4, 4);

    const QString picturePath = index.data(ThumbnailRole).toString();
    if (picturePath.isEmpty()) {
        paintPlaceholder(painter, slot);
    } else {
        const qreal ratio = option.widget ? option.widget->devicePixelRatioF() : painter->device()->devicePixelRatioF();
        const QPixmap* pixmap = picture(picturePath, ratio);
        // An unreadable picture leaves the dark slot bare; the placeholder is only for cards with
        // no picture path.
        if (!pixmap->isNull()) {
            QPainterPath clip;
            clip.addRoundedRect(slot, 4, 4);
            // The inner save keeps the clip from cutting off the title and detail line drawn
            // below.
            painter->save();
            painter->setClipPath(clip);
            painter->drawPixmap(slot, *pixmap);
            painter->restore();
        }
    }

    const QString badge = index.data(BadgeRole).toString();
    if (!badge.isEmpty())
        paintBadge(painter, slot, badge, sizedFont(option.font, g.badgeFont), g);

    if (index.data(FavoriteRole).toBool()) {
        painter->setFont(sizedFont(option.font, g.starFont));
        painter->setPen(accentColor());
        painter->drawText(QRect(slot.right() - 28, slot.y() + 4, 24, 22), Qt::AlignCenter, QStringLiteral("★"));
    }

    const double progress = index.data(ProgressRole).toDouble();
    if (progress > 0.0)
        paintResumeBar(painter, slot, progress);

    QFont titleFont = sizedFont(option.font, g.titleFont);
    titleFont.setWeight(QFont::Bold);
    painter->setFont(titleFont);
    painter->setPen(selected ? accentLightColor() : textColor());
    // Cut to a little less than two lines, since wrapping at words wastes some width: a normal
    // card elides at 428 pixels against two lines of 224.
    const QString title =
        QFontMetrics(titleFont).elidedText(index.data(TitleRole).toString(), Qt::ElideRight, 2 * card.width() - 60);
    painter->drawText(QRect(card.x() + 10, slot.bottom() + 8, card.width() - 20, g.titleHeight),
                      Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, title);

    painter->setFont(sizedFont(option.font, g.detailFont));
    painter->setPen(mutedTextColor());
    painter->drawText(QRect(card.x() + 10, card.bottom() - g.detailTop, card.width() - 20, g.detailHeight),
                      Qt::AlignLeft | Qt::AlignVCenter, index.data(DetailRole).toString());

    painter->restore();
}

}  // namespace CorvelaneVideo
