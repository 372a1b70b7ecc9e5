/*
 * Builds a page of sliders, check boxes and colour buttons that together hold one subtitle look,
 * and converts between those controls and a SubtitleAppearance. The controls are the state, apart
 * from the colour, which is kept as a number because its button merely shows it. A user change
 * goes through emitAppearance(), which refreshes the value labels and emits a complete record read
 * back by appearance(). setAppearance() goes the other way and raises updating meanwhile, so
 * loading a record emits nothing.
 */
#include "window/inspector/SubtitlePanel.h"

#include "i18n/Translate.h"
#include "window/inspector/PageKit.h"
#include "ui/theme/WidgetFactories.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>

#include <cmath>

namespace CorvelaneVideo {

namespace {

// QColor::rgb() carries alpha in its top byte; the mask leaves the six hex digits a style sheet
// colour needs.
constexpr std::uint32_t rgbMask = 0xFFFFFF;
constexpr int largeButtonWidth = 56;
constexpr int quickButtonWidth = 28;

QString t(const char* text)
{
    return translateUi(QString::fromUtf8(text));
}

}  // namespace

QString colourButtonStyle(std::uint32_t colour, int width)
{
    // The number is padded to six digits because a shorter one would be a different or invalid
    // colour: 0x0000FF gives "0000ff", not "ff". The single arg(width) fills both places marked
    // %2.
    return t("QPushButton { background:#%1; border:1px solid #6a5238; border-radius:4px; min-width:%2px; "
             "max-width:%2px; min-height:22px; padding:0; }")
        .arg(colour & rgbMask, 6, 16, QLatin1Char('0'))
        .arg(width);
}

SubtitlePanel::SubtitlePanel(QWidget* parent)
    : QDialog(parent, Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setWindowTitle(t("Subtitle style"));
    setMinimumWidth(440);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 14, 16, 16);
    QFrame* card = makeCard(this);
    layout->addWidget(card);
    layout->addStretch();
    QGridLayout* grid = makeCardGrid(card);

    grid->addWidget(makeEyebrowLabel(t("FONT"), card), 0, 0, 1, 3);
    // Sliders hold whole numbers, so size and lift are kept in hundredths: 50 to 250 here stands
    // for 0.5 to 2.5.
    sizeSlider = addSliderRow(grid, 1, t("Size"), 50, 250, 48, &sizeValue);
    grid->addWidget(new QLabel(t("Colour"), card), 2, 0);
    grid->addLayout(makeColourRow(card), 2, 1, 1, 2);
    forceColourCheck = new QCheckBox(card);
    grid->addWidget(
        wrappedCheck(forceColourCheck, t("Apply the colour to ASS subtitles too (they have their own colours)"), card),
        3, 0, 1, 3);
    grid->addWidget(makeEyebrowLabel(t("BACKGROUND AND OUTLINE"), card), 4, 0, 1, 3);
    backgroundSlider = addSliderRow(grid, 5, t("Dark background"), 0, 100, 48, &backgroundValue);
    outlineCheck = new QCheckBox(t("Dark letter outline"), card);
    grid->addWidget(outlineCheck, 6, 0, 1, 3);
    grid->addWidget(makeEyebrowLabel(t("POSITION"), card), 7, 0, 1, 3);
    liftSlider = addSliderRow(grid, 8, t("Higher / lower"), -20, 40, 48, &liftValue);
    insideCheck = new QCheckBox(card);
    grid->addWidget(
        wrappedCheck(insideCheck, t("On the picture itself, not on the window (for wide films: not on the black bars)"),
                     card),
        9, 0, 1, 3);
    resetButton = new QPushButton(t("Reset"), card);
    grid->addWidget(resetButton, 10, 0, 1, 3);

    for (QWidget* control : {static_cast<QWidget*>(forceColourCheck), static_cast<QWidget*>(outlineCheck),
                             static_cast<QWidget*>(insideCheck), static_cast<QWidget*>(resetButton)})
        control->setFocusPolicy(Qt::NoFocus);

    for (QSlider* slider : {sizeSlider, backgroundSlider, liftSlider})
        connect(slider, &QSlider::valueChanged, this, &SubtitlePanel::emitAppearance);
    for (QCheckBox* box : {forceColourCheck, outlineCheck, insideCheck})
        connect(box, &QCheckBox::toggled, this, &SubtitlePanel::emitAppearance);
    // setAppearance() is silent, so the reset has to emit by itself; the listener then gets one
    // record instead of one for each control that moved.
    connect(resetButton, &QPushButton::clicked, this, [this] {
        setAppearance(SubtitleAppearance{});
        emitAppearance();
    });

    // The signals are already connected here; updating keeps this first fill from emitting.
    setAppearance(SubtitleAppearance{});
    finishPage(this);
}

SubtitlePanel::~SubtitlePanel() = default;

// Returns a layout without a parent; the grid takes ownership when the constructor adds it.
QLayout* SubtitlePanel::makeColourRow(QWidget* card)
{
    auto* row = new QHBoxLayout;
    colourButton = new QPushButton(card);
    colourButton->setFocusPolicy(Qt::NoFocus);
    colourButton->setToolTip(t("Choose the text colour"));
    connect(colourButton, &QPushButton::clicked, this, &SubtitlePanel::chooseColour);
    row->addWidget(colourButton);
    for (std::size_t i = 0; i < quickColours.size(); ++i) {
        const std::uint32_t rgb = quickColours[i];
        auto* button = new QPushButton(card);
        button->setFocusPolicy(Qt::NoFocus);
        button->setStyleSheet(colourButtonStyle(rgb, quickButtonWidth));
        connect(button, &QPushButton::clicked, this, [this, rgb] {
            setColour(rgb);
            emitAppearance();
        });
        quickColourButtons[i] = button;
        row->addWidget(button);
    }
    row->addStretch();
    return row;
}

// Leaves emitting to the callers, because setAppearance() uses it too and must stay silent.
void SubtitlePanel::setColour(std::uint32_t rgb)
{
    colour = rgb & rgbMask;
    colourButton->setStyleSheet(colourButtonStyle(colour, largeButtonWidth));
}

void SubtitlePanel::chooseColour()
{
    const QColor chosen = QColorDialog::getColor(QColor::fromRgb(colour), this, t("Subtitle colour"));
    // A cancelled dialog returns an invalid colour; the old one then stays and nothing is emitted.
    if (!chosen.isValid())
        return;
    setColour(chosen.rgb());
    emitAppearance();
}

void SubtitlePanel::setAppearance(const SubtitleAppearance& value)
{
    // Each setter below can fire a signal that reaches emitAppearance(). Without the flag,
    // listeners would get records mixing new values with old ones.
    updating = true;
    sizeSlider->setValue(hundredths(value.size));
    setColour(value.colour);
    forceColourCheck->setChecked(value.forceColour);
    outlineCheck->setChecked(value.outline);
    insideCheck->setChecked(value.inside);
    backgroundSlider->setValue(value.background);
    liftSlider->setValue(hundredths(value.lift));
    updating = false;
    // A control set to the value it already has sends no signal, so the labels are filled here in
    // any case.
    updateValueLabels();
}

SubtitleAppearance SubtitlePanel::appearance() const
{
    SubtitleAppearance value;
    value.size = sizeSlider->value() / 100.0;
    value.colour = colour;
    value.forceColour = forceColourCheck->isChecked();
    value.background = backgroundSlider->value();
    value.outline = outlineCheck->isChecked();
    value.lift = liftSlider->value() / 100.0;
    value.inside = insideCheck->isChecked();
    return value;
}

void SubtitlePanel::updateValueLabels()
{
    sizeValue->setText(t("%1 %").arg(sizeSlider->value()));
    backgroundValue->setText(t("%1 %").arg(backgroundSlider->value()));
    // The plus sign starts at 1: 5 shows "+5 %", 0 shows "0 %" and -5 shows "-5 %".
    const int lift = liftSlider->value();
    liftValue->setText((lift < 1 ? t("%1 %") : t("+%1 %")).arg(lift));
}

void SubtitlePanel::emitAppearance()
{
    updateValueLabels();
    if (updating)
        return;
    emit appearanceChanged(appearance());
}

}  // namespace CorvelaneVideo
