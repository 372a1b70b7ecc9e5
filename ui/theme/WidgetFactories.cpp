/*
 * Makes small preconfigured widgets that the style sheet recognises by object name, plus a check
 * box row with a wrapping text and a fade-in effect. The functions keep no state; lifetimes follow
 * Qt parenthood.
 */
#include "ui/theme/WidgetFactories.h"

#include "ui/theme/ClickableLabel.h"

#include <QCheckBox>
#include <QFrame>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPropertyAnimation>

namespace CorvelaneVideo {

QLabel* makeEyebrowLabel(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    label->setObjectName(QStringLiteral("eyebrow"));
    return label;
}

QLabel* makeDetailLabel(QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

QFrame* makeCard(QWidget* parent)
{
    auto* card = new QFrame(parent);
    card->setObjectName(QStringLiteral("card"));
    return card;
}

QWidget* wrappedCheck(QCheckBox* box, const QString& text, QWidget* parent)
{
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    // The row takes over the box, so deleting the row deletes the box as well.
    box->setParent(row);
    box->setText(QString());
    auto* label = new ClickableLabel(text, row);
    layout->addWidget(box, 0, Qt::AlignTop);
    layout->addWidget(label, 1);
    // A click on the text acts like one on the box, but toggle() would also work on a disabled
    // box, hence the check.
    QObject::connect(label, &ClickableLabel::clicked, box, [box] {
        if (box->isEnabled())
            box->toggle();
    });
    return row;
}

void fadeIn(QWidget* widget, int milliseconds)
{
    // The effect starts fully transparent, so the widget doesn't flash at full opacity before the
    // animation's first step.
    auto* effect = new QGraphicsOpacityEffect(widget);
    effect->setOpacity(0.0);
    widget->setGraphicsEffect(effect);
    auto* animation = new QPropertyAnimation(effect, "opacity", widget);
    animation->setDuration(milliseconds);
    animation->setStartValue(0.0);
    animation->setEndValue(1.0);
    animation->setEasingCurve(QEasingCurve::OutCubic);
    // Clearing the effect deletes it and lets the widget paint directly again; the animation
    // deletes itself when it stops.
    QObject::connect(animation, &QPropertyAnimation::finished, widget, [widget] { widget->setGraphicsEffect(nullptr); });
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

}  // namespace CorvelaneVideo
