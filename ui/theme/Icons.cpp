/*
 * Draws outline icons from fixed strokes on a 24 by 24 grid. makeIcon calls drawIcon once for the
 * normal and once for the disabled state; drawIcon prepares a scaled painter and leaves the
 * strokes to drawShape. The small shape helpers rely on the pen, empty brush and scale already set
 * there, so shapes are given in grid units and choose no colour.
 */
#include "ui/theme/Icons.h"

#include "ui/theme/ThemeColors.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPolygonF>

#include <initializer_list>

namespace CorvelaneVideo {

namespace {

// drawPolygon joins the last point to the first, so the start is not repeated.
void closedShape(QPainter& p, std::initializer_list<QPointF> points)
{
    p.drawPolygon(QPolygonF(QList<QPointF>(points)));
}

void speaker(QPainter& p)
{
    closedShape(p, {{4, 9.5}, {8, 9.5}, {13, 5.5}, {13, 18.5}, {8, 14.5}, {4, 14.5}});
}

// Qt's arcs take sixteenths of a degree.
void arc(QPainter& p, const QRectF& box, double startDegrees, double spanDegrees)
{
    p.drawArc(box, static_cast<int>(startDegrees * 16), static_cast<int>(spanDegrees * 16));
}

// One path per corner, each given as offsets that point into the icon.
void corners(QPainter& p, std::initializer_list<QPointF> offsets)
{
    const QPointF cornerPoints[] = {{4.5, 4.5}, {19.5, 4.5}, {4.5, 19.5}, {19.5, 19.5}};
    for (const QPointF& corner : cornerPoints) {
        // The signs mirror each offset towards the centre: (4.5, 0) at the corner (19.5, 4.5) ends
        // at (15, 4.5), while at (4.5, 4.5) it ends at (9, 4.5).
        const double sx = corner.x() < 12 ? 1 : -1;
        const double sy = corner.y() < 12 ? 1 : -1;
        QPainterPath path;
        bool first = true;
        for (const QPointF& offset : offsets) {
            const QPointF point(corner.x() + offset.x() * sx, corner.y() + offset.y() * sy);
            if (first)
                path.moveTo(point);
            else
                path.lineTo(point);
            first = false;
        }
        p.drawPath(path);
    }
}

void drawShape(QPainter& p, int kind)
{
    switch (kind) {
    case Play:
        closedShape(p, {{8, 5}, {19, 12}, {8, 19}});
        break;
    case Pause:
        p.drawLine(QPointF(8.5, 5.5), QPointF(8.5, 18.5));
        p.drawLine(QPointF(15.5, 5.5), QPointF(15.5, 18.5));
        break;
    case Stop:
        p.drawRoundedRect(QRectF(6.5, 6.5, 11, 11), 1.8, 1.8);
        break;
    case Previous:
        p.drawLine(QPointF(6, 5.5), QPointF(6, 18.5));
        closedShape(p, {{18.5, 5.5}, {18.5, 18.5}, {9.5, 12}});
        break;
    case Next:
        p.drawLine(QPointF(18, 5.5), QPointF(18, 18.5));
        closedShape(p, {{5.5, 5.5}, {5.5, 18.5}, {14.5, 12}});
        break;
    case Volume:
        speaker(p);
        // Angles run counter-clockwise from three o'clock, so -50 with a span of 100 is centred on
        // the right. Both boxes have their centre at (14, 12), which keeps the two waves
        // concentric.
        arc(p, QRectF(9, 7, 10, 10), -50, 100);
        arc(p, QRectF(6, 3.5, 16, 17), -48, 96);
        break;
    case Muted:
        speaker(p);
        p.drawLine(QPointF(16.5, 9.5), QPointF(21, 14.5));
        p.drawLine(QPointF(21, 9.5), QPointF(16.5, 14.5));
        break;
    case FullScreen:
        corners(p, {{4.5, 0}, {0, 0}, {0, 4.5}});
        break;
    case LeaveFullScreen:
        // The bend sits 3 units inside each corner with arms of 2 units, giving smaller brackets
        // nearer the centre than in FullScreen.
        corners(p, {{5, 3}, {3, 3}, {3, 5}});
        break;
    case AudioTracks:
        p.drawRoundedRect(QRectF(4, 5, 16, 11), 2.5, 2.5);
        p.drawLine(QPointF(8, 19.5), QPointF(16, 19.5));
        break;
    case Folder:
        closedShape(p, {{4, 8}, {10, 8}, {12, 10}, {20, 10}, {20, 19}, {4, 19}});
        break;
    case Subtitles:
        p.drawRoundedRect(QRectF(3.5, 5.5, 17, 13), 2.5, 2.5);
        p.drawLine(QPointF(7, 11), QPointF(11, 11));
        p.drawLine(QPointF(13, 11), QPointF(17, 11));
        p.drawLine(QPointF(7, 14.5), QPointF(9.5, 14.5));
        p.drawLine(QPointF(11.5, 14.5), QPointF(17, 14.5));
        break;
    case PictureFormat:
        p.drawRoundedRect(QRectF(3.5, 5.5, 17, 13), 2.5, 2.5);
        p.drawRect(QRectF(7.5, 9, 9, 6));
        break;
    default:
        break;
    }
}

QPixmap drawIcon(int kind, const QColor& color)
{
    QPixmap pixmap(96, 96);
    // A new QPixmap has undefined contents, so it must be cleared before painting.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    // 24 grid units times 4 fill the 96 pixels. The pen is scaled too: its width of 1.3 becomes
    // 5.2 pixels.
    painter.scale(4, 4);
    QPen pen(color, 1.3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    drawShape(painter, kind);
    return pixmap;
}

}  // namespace

QIcon makeIcon(int kind, const QColor& color)
{
    QIcon icon;
    icon.addPixmap(drawIcon(kind, color), QIcon::Normal, QIcon::Off);
    // The style's own disabled form only greys the pixels, which leaves a light outline as light
    // as ever: a disabled button shows the shape in the dim text colour instead.
    icon.addPixmap(drawIcon(kind, dimTextColor()), QIcon::Disabled, QIcon::Off);
    return icon;
}

}  // namespace CorvelaneVideo
