/*
 * Runs the picture settings window, in which the widgets themselves hold the current values; only
 * the rotation has a field. The method settings() reads the controls into an ImageSettings and
 * setSettings() writes one back silently. User changes go through emitSettings, which refreshes
 * the labels, picks the matching profile and emits settingsChanged. The updating flag separates
 * the two directions: while it is set, signals from the controls are ignored.
 */
#include "window/inspector/ImagePanel.h"

#include "i18n/Translate.h"
#include "render/settings/PicturePreset.h"
#include "window/inspector/PageKit.h"
#include "ui/theme/WidgetFactories.h"

#include <QCheckBox>
#include <QComboBox>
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

// The literals hold signs such as ⟲ and °, so they must be read as UTF-8, not Latin-1.
QString t(const char* text)
{
    return translateUi(QString::fromUtf8(text));
}

// Limits are in slider steps, where 100 steps make 1.0 in ImageSettings.
struct Adjustment {
    const char* label;
    int minimum;
    int maximum;
};

// The order must match adjustmentFields and the row numbers in adjustmentText, since all three are
// joined by index alone. Contrast from 50 to 150 therefore means 0.5 to 1.5.
constexpr std::array<Adjustment, ImagePanel::adjustmentCount> adjustments{{
    {"Brightness", -100, 100},
    {"Contrast", 50, 150},
    {"Saturation", 0, 200},
    {"Gamma", 50, 200},
    {"Colour temperature", -100, 100},
    {"Sharpness", 0, 100},
}};

struct AspectItem {
    const char* ratio;
    double value;
};

constexpr std::array<AspectItem, 6> aspectItems{{
    {"4:3", 4.0 / 3.0},
    {"16:9", 16.0 / 9.0},
    {"16:10", 1.6},
    {"21:9", 21.0 / 9.0},
    {"2,35:1", 2.35},
    {"1:1", 1.0},
}};

// Wide enough for "200 %" on one line.
constexpr int valueWidth = 48;

constexpr std::array<const char*, ImagePanel::cropCount> cropLabels{"Left", "Top", "Right", "Bottom"};

// Lets the loops treat the named members as an array. The pointers lead into the object passed in,
// so they must not outlive it.
std::array<double*, ImagePanel::adjustmentCount> adjustmentFields(ImageSettings& s)
{
    return {&s.brightness, &s.contrast, &s.saturation, &s.gamma, &s.temperature, &s.sharpness};
}

// Same order as cropLabels.
std::array<double*, ImagePanel::cropCount> cropFields(ImageSettings& s)
{
    return {&s.cropLeft, &s.cropTop, &s.cropRight, &s.cropBottom};
}

// Brightness and colour temperature (0 and 4) are offsets around zero and show a sign; gamma (3)
// shows as a factor, so 120 reads 1.20; the others are percentages.
QString adjustmentText(std::size_t row, int value)
{
    switch (row) {
    case 0:
    case 4:
        return signedNumber(value);
    case 3:
        return QString::number(value / 100.0, 'f', 2);
    default:
        return t("%1 %").arg(value);
    }
}

}  // namespace

ImagePanel::ImagePanel(QWidget* parent)
    : QDialog(parent, Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setWindowTitle(t("Corvelane Picture"));
    setMinimumWidth(480);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 14, 16, 16);
    layout->setSpacing(10);
    layout->addWidget(makeProfileCard());
    layout->addWidget(makeShapeCard());
    layout->addStretch();
    // The cards must be built first, because they fill in these pointers. Taking focus away keeps
    // the controls from catching keys.
    QList<QWidget*> controls{profileBox, aspectBox, scaleBox, mirrorHCheck, mirrorVCheck};
    for (QSlider* slider : adjustmentSliders)
        controls << slider;
    for (QSlider* slider : cropSliders)
        controls << slider;
    for (QWidget* control : controls)
        control->setFocusPolicy(Qt::NoFocus);
    finishPage(this);
    // Connected after the combo boxes are filled, so adding items triggers no slot. The defaults
    // that follow do fire signals, but setSettings mutes them.
    connectControls();
    setSettings(ImageSettings{});
}

ImagePanel::~ImagePanel() = default;

QWidget* ImagePanel::makeProfileCard()
{
    QFrame* card = makeCard(this);
    QGridLayout* grid = makeCardGrid(card);
    grid->addWidget(makeEyebrowLabel(t("PROFILE"), card), 0, 0);
    profileBox = new QComboBox(card);
    // The position in the list is the preset's index, so the presets must go in unsorted and
    // "Custom" after them.
    for (const PicturePreset& preset : picturePresets)
        profileBox->addItem(t(preset.label));
    profileBox->addItem(t("Custom"));
    grid->addWidget(profileBox, 0, 1, 1, 2);
    for (std::size_t i = 0; i < adjustments.size(); ++i) {
        const Adjustment& row = adjustments[i];
        // Row 0 holds the caption and profile box, so the six sliders take grid rows 1 to 6.
        adjustmentSliders[i] = addSliderRow(grid, static_cast<int>(i) + 1, t(row.label), row.minimum, row.maximum,
                                            valueWidth, &adjustmentValues[i]);
    }
    return card;
}

QWidget* ImagePanel::makeShapeCard()
{
    QFrame* card = makeCard(this);
    QGridLayout* grid = makeCardGrid(card);
    grid->addWidget(makeEyebrowLabel(t("SHAPE"), card), 0, 0);
    aspectBox = new QComboBox(card);
    // The ratio travels as item data; 0.0 stands for the file's own ratio.
    aspectBox->addItem(t("Aspect ratio: as in the file"), 0.0);
    for (const AspectItem& item : aspectItems)
        aspectBox->addItem(t("Aspect ratio: ") + QString::fromLatin1(item.ratio), item.value);
    grid->addWidget(aspectBox, 0, 1, 1, 2);
    scaleBox = new QComboBox(card);
    // The index itself is stored as the scale setting, so reordering these entries would change
    // the meaning of existing values.
    scaleBox->addItems({t("Scale: fit the window"), t("Scale: fill the window (cropped)"), t("Scale: stretch"),
                        t("Scale: 100 % (pixel for pixel)")});
    grid->addWidget(scaleBox, 1, 0, 1, 3);

    auto* turning = new QVBoxLayout;
    turning->setSpacing(6);
    auto* rotateRow = new QHBoxLayout;
    auto* left = new QPushButton(t("⟲ −90°"), card);
    auto* right = new QPushButton(t("⟳ +90°"), card);
    for (QPushButton* button : {left, right})
        button->setFocusPolicy(Qt::NoFocus);
    connect(left, &QPushButton::clicked, this, [this] { rotateBy(-90); });
    connect(right, &QPushButton::clicked, this, [this] { rotateBy(90); });
    rotationLabel = new QLabel(card);
    rotateRow->addWidget(left);
    rotateRow->addWidget(right);
    rotateRow->addWidget(rotationLabel);
    rotateRow->addStretch();
    turning->addLayout(rotateRow);
    auto* mirrorRow = new QHBoxLayout;
    mirrorHCheck = new QCheckBox(t("Mirror ↔"), card);
    mirrorVCheck = new QCheckBox(t("Mirror ↕"), card);
    mirrorRow->addWidget(mirrorHCheck);
    mirrorRow->addWidget(mirrorVCheck);
    mirrorRow->addStretch();
    turning->addLayout(mirrorRow);
    grid->addLayout(turning, 2, 0, 1, 3);

    grid->addWidget(makeEyebrowLabel(t("CROP"), card), 3, 0);
    // Crop sliders take grid rows 4 to 7, between the caption in row 3 and the reset button in row
    // 8. Each side can lose at most 40 percent.
    for (std::size_t i = 0; i < cropLabels.size(); ++i)
        cropSliders[i] = addSliderRow(grid, static_cast<int>(i) + 4, t(cropLabels[i]), 0, 40, valueWidth, &cropValues[i]);
    auto* reset = new QPushButton(t("Reset all"), card);
    reset->setFocusPolicy(Qt::NoFocus);
    connect(reset, &QPushButton::clicked, this, &ImagePanel::resetAll);
    grid->addWidget(reset, 8, 0, 1, 3);
    return card;
}

void ImagePanel::connectControls()
{
    const auto emitUnlessUpdating = [this] {
        if (!updating)
            emitSettings();
    };
    // The profile box has a slot of its own because a choice there rewrites other controls instead
    // of just being reported.
    connect(profileBox, &QComboBox::currentIndexChanged, this, &ImagePanel::choosePreset);
    for (QSlider* slider : adjustmentSliders)
        connect(slider, &QSlider::valueChanged, this, emitUnlessUpdating);
    for (QSlider* slider : cropSliders)
        connect(slider, &QSlider::valueChanged, this, emitUnlessUpdating);
    for (QComboBox* box : {aspectBox, scaleBox})
        connect(box, &QComboBox::currentIndexChanged, this, emitUnlessUpdating);
    for (QCheckBox* box : {mirrorHCheck, mirrorVCheck})
        connect(box, &QCheckBox::toggled, this, emitUnlessUpdating);
}

void ImagePanel::choosePreset(int index)
{
    // Stops when the change came from code, when nothing is selected, and on "Custom", which has
    // no values to apply.
    if (updating || index < 0 || index >= CustomPicturePreset)
        return;
    // Starting from the current settings keeps whatever the preset doesn't write.
    ImageSettings value = settings();
    applyPicturePreset(value, index);
    // Because setSettings is silent, the many control changes reach listeners as the single signal
    // sent next.
    setSettings(value);
    emitSettings();
}

void ImagePanel::resetAll()
{
    setSettings(ImageSettings{});
    emitSettings();
}

void ImagePanel::setSettings(const ImageSettings& value)
{
    // Every setValue and setCurrentIndex below may fire a signal; without the flag, listeners
    // would receive half-updated settings.
    updating = true;
    // The field helpers need a mutable object, so they get a copy; nothing is written to it.
    ImageSettings copy = value;
    const auto fields = adjustmentFields(copy);
    for (std::size_t i = 0; i < fields.size(); ++i)
        adjustmentSliders[i]->setValue(hundredths(*fields[i]));
    profileBox->setCurrentIndex(matchPicturePreset(value));
    // A ratio is matched within 0.001, so 1.778 selects 16:9 (1.7778). The closest entries, 21:9
    // (2.333) and 2.35, lie further apart than that, so at most one fits. An unlisted ratio falls
    // back to entry 0 and reads back as 0.0.
    int aspect = 0;
    for (int i = 1; i < aspectBox->count(); ++i) {
        if (std::fabs(aspectBox->itemData(i).toDouble() - value.aspect) <= 0.001)
            aspect = i;
    }
    aspectBox->setCurrentIndex(aspect);
    scaleBox->setCurrentIndex(value.scale);
    rotation = value.rotation;
    mirrorHCheck->setChecked(value.mirrorH);
    mirrorVCheck->setChecked(value.mirrorV);
    const auto crops = cropFields(copy);
    for (std::size_t i = 0; i < crops.size(); ++i)
        cropSliders[i]->setValue(hundredths(*crops[i]));
    updating = false;
    // The muted slots skipped the labels, so they are refreshed here.
    updateValueLabels();
}

ImageSettings ImagePanel::settings() const
{
    ImageSettings value;
    const auto fields = adjustmentFields(value);
    for (std::size_t i = 0; i < fields.size(); ++i)
        *fields[i] = adjustmentSliders[i]->value() / 100.0;
    value.aspect = aspectBox->currentData().toDouble();
    // A combo box without a selection reports -1, which becomes 0.
    value.scale = std::max(scaleBox->currentIndex(), 0);
    value.rotation = rotation;
    value.mirrorH = mirrorHCheck->isChecked();
    value.mirrorV = mirrorVCheck->isChecked();
    const auto crops = cropFields(value);
    for (std::size_t i = 0; i < crops.size(); ++i)
        *crops[i] = cropSliders[i]->value() / 100.0;
    // Worked out last, from the values just read, so the preset describes the actual sliders and
    // not the profile box, which may lag behind.
    value.preset = matchPicturePreset(value);
    return value;
}

void ImagePanel::emitSettings()
{
    updateValueLabels();
    const ImageSettings value = settings();
    // Moves the profile box to the preset that now fits, for example away from a named one once a
    // slider is dragged. The flag stops choosePreset from answering this change and emitting a
    // second time.
    if (!updating) {
        updating = true;
        profileBox->setCurrentIndex(value.preset);
        updating = false;
    }
    emit settingsChanged(value);
}

void ImagePanel::rotateBy(int degrees)
{
    // In C++ the remainder of a negative number is negative, hence the added 360: from 0, a turn
    // by -90 gives -90, then 270. From 270, a turn by 90 gives 360, then 0. The result stays
    // within 0 to 359.
    rotation = ((rotation + degrees) % 360 + 360) % 360;
    emitSettings();
}

void ImagePanel::updateValueLabels()
{
    for (std::size_t i = 0; i < adjustmentSliders.size(); ++i)
        adjustmentValues[i]->setText(adjustmentText(i, adjustmentSliders[i]->value()));
    // Only "%1" is a placeholder for arg; the lone percent sign stays, so 15 reads "15 %".
    for (std::size_t i = 0; i < cropSliders.size(); ++i)
        cropValues[i]->setText(t("%1 %").arg(cropSliders[i]->value()));
    rotationLabel->setText(t("%1°").arg(rotation));
}

}  // namespace CorvelaneVideo
