/*
 * Builds the layouts, labels, slider rows and number texts that the settings pages are put
 * together from, so that their cards look alike; finishPage runs last, over a page whose widgets
 * already exist.
 */
#include "window/inspector/PageKit.h"

#include "i18n/Translate.h"

#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QSlider>
#include <QVBoxLayout>

#include <cmath>

namespace CorvelaneVideo {

QString signedNumber(int value)
{
    if (value < 1)
        return QString::number(value);
    return translateUi(QStringLiteral("+%1")).arg(value);
}

int hundredths(double value)
{
    // Rounds instead of cutting off: 0.29 * 100.0 comes out just under 29 in binary, and a bare
    // cast would give 28.
    return static_cast<int>(std::lround(value * 100.0));
}

QVBoxLayout* makeCardColumn(QFrame* card)
{
    auto* layout = new QVBoxLayout(card);
    layout->setContentsMargins(14, 12, 14, 12);
    layout->setSpacing(6);
    return layout;
}

QGridLayout* makeCardGrid(QFrame* card)
{
    auto* grid = new QGridLayout(card);
    grid->setContentsMargins(14, 12, 14, 12);
    grid->setVerticalSpacing(8);
    grid->setColumnStretch(1, 1);
    return grid;
}

void finishPage(QWidget* page)
{
    // The search covers every level below the page, but widgets added after this call keep their
    // own sizing and wrapping.
    for (QComboBox* box : page->findChildren<QComboBox*>()) {
        box->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        box->setMinimumContentsLength(10);
        box->setSizePolicy(QSizePolicy::Ignored, box->sizePolicy().verticalPolicy());
    }
    for (QLabel* label : page->findChildren<QLabel*>()) {
        if (label->pixmap().isNull())
            label->setWordWrap(true);
    }
}

QLabel* makeValueLabel(int minimumWidth, QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setMinimumWidth(minimumWidth);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return label;
}

QSlider* addSliderRow(QGridLayout* grid, int row, const QString& label, int minimum, int maximum,
                      int valueWidth, QLabel** value)
{
    // Needs a grid already installed on a widget, as the one from makeCardGrid is; otherwise this
    // is null and the new widgets start without a parent.
    QWidget* owner = grid->parentWidget();
    grid->addWidget(new QLabel(label, owner), row, 0);
    auto* slider = new QSlider(Qt::Horizontal, owner);
    slider->setRange(minimum, maximum);
    grid->addWidget(slider, row, 1);
    *value = makeValueLabel(valueWidth, owner);
    grid->addWidget(*value, row, 2);
    return slider;
}

}  // namespace CorvelaneVideo
