/*
 * Composes the whole bubble into one image and lets paintEvent do no more than copy that image to
 * the window. showAt renders first, then works out a place on the anchor's screen, and shows the
 * window if needed. render uses no widget state, so it can serve without a popup.
 */
#include "ui/controls/PreviewPopup.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>

#include <algorithm>

namespace CorvelaneVideo {

PreviewPopup::PreviewPopup(QWidget* parent)
    : QWidget(parent, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus)
{
    setAttribute(Qt::WA_ShowWithoutActivating);
    // Needed for the corners outside the rounded outline to show what lies behind the window.
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFixedSize(popupWidth, popupHeight);
}

PreviewPopup::~PreviewPopup() = default;

QImage PreviewPopup::render(const QImage& picture, const QString& time, double ratio)
{
    // The image is sized in device pixels, but once its ratio is set the painter works in logical
    // units. At ratio 1.5 it is 363 by 205 pixels and is still drawn as 242 by 137.
    QImage image(static_cast<int>(popupWidth * ratio), static_cast<int>(popupHeight * ratio),
                 QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);

    QPainterPath outline;
    // The half-pixel inset puts the one-pixel pen exactly on a row of pixels.
    outline.addRoundedRect(QRectF(0.5, 0.5, popupWidth - 1, popupHeight - 1), 6, 6);
    painter.setClipPath(outline);
    painter.fillRect(QRect(0, 0, popupWidth, popupHeight), QColor(11, 12, 14));
    if (!picture.isNull())
        painter.drawImage(QRectF(1, 1, popupWidth - 2, popupHeight - 2), picture);

    QFont labelFont;
    labelFont.setPixelSize(12);
    labelFont.setWeight(QFont::Bold);
    painter.setFont(labelFont);
    const int textWidth = QFontMetrics(labelFont).horizontalAdvance(time);
    // 228 is the popup width less the label's 14 pixels of padding, which centres it: a 40 pixel
    // text gives x 94 and width 54, leaving 94 on the right.
    const QRect label((228 - textWidth) / 2, 111, textWidth + 14, 18);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0, 0, 0, 190));
    painter.drawRoundedRect(label, 4, 4);
    painter.setPen(QColor(239, 233, 223));
    painter.drawText(label, Qt::AlignCenter, time);

    // Clipping to this same outline would cut off the outer half of its pen.
    painter.setClipping(false);
    painter.setPen(QPen(QColor(138, 106, 67), 1, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(outline);
    return image;
}

void PreviewPopup::showAt(const QImage& picture, const QString& time, const QPoint& anchor)
{
    composed_ = render(picture, time, devicePixelRatioF());
    const QScreen* screen = QGuiApplication::screenAt(anchor);
    const QRect area = screen ? screen->availableGeometry() : QRect(0, 0, 100000, 100000);
    int x = anchor.x() - width() / 2;
    // Limits the right side first: with a screen ending at 1919 and a width of 242, x stops at
    // 1677. The max keeps the limit from falling left of the screen when that is narrower than the
    // popup.
    const int upper = std::max(area.left(), area.right() - width());
    x = x > upper ? upper : std::max(x, area.left());
    const int y = std::max(area.top(), anchor.y() - height() - 10);
    move(x, y);
    // Not isHidden: a window whose parent forces native children is made with that parent, and
    // the parent's first show clears its hidden flag without showing it, so it would never map.
    if (!isVisible())
        show();
    update();
}

// Only stores the values; the window keeps its old picture until showAt composes a new one.
void PreviewPopup::setPreview(const QImage& picture, const QString& time)
{
    picture_ = picture;
    time_ = time;
}

void PreviewPopup::paintEvent(QPaintEvent*)
{
    if (composed_.isNull())
        return;
    QPainter painter(this);
    painter.drawImage(QPoint(0, 0), composed_);
}

}  // namespace CorvelaneVideo
