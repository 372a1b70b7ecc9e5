/*
 * Turns a SoundSettings record into control positions and back, and tells the window about the
 * user's changes. The constructor builds three cards, connects their controls and then fills them
 * through setSettings. A change by the user runs a handler that calls updateHints and emits the
 * record which settings() reads afresh from the controls; the page keeps no copy of the record.
 * The updating flag is shared by all these paths: while it is on, the handlers ignore control
 * signals, so filling the page or applying a preset sends no record for its single steps.
 */
#include "window/inspector/SoundPanel.h"

#include "i18n/Translate.h"
#include "sound/dsp/CompressorSettings.h"
#include "sound/output/OutputDevices.h"
#include "window/inspector/PageKit.h"
#include "ui/theme/WidgetFactories.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QSlider>
#include <QVBoxLayout>

#include <cmath>
#include <cstring>

namespace CorvelaneVideo {

// A row's index here is also its row in eqPresetBox. Keep the gains whole and within -12..12: the
// sliders hold nothing else, so a gain of 2.5 would be read back by settings() as 3, and
// setSettings, which compares exactly, would then show the preset as Custom.
const std::array<EqualiserPreset, 6> equaliserPresets = {{
    {"Flat", {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    {"More bass", {6, 5, 4, 2, 0, 0, 0, 0, 0, 0}},
    {"More treble", {0, 0, 0, 0, 0, 1, 2, 4, 5, 6}},
    {"Voice", {-2, -1, 0, 1, 3, 4, 3, 1, 0, -1}},
    {"Loudness", {5, 4, 2, 0, -1, -1, 0, 2, 4, 5}},
    {"Warm", {2, 2, 1, 0, 0, -1, -2, -3, -4, -5}},
}};

QString compressorPresetLabel(const char* id)
{
    static constexpr std::array<std::array<const char*, 2>, 7> labels{{
        {"Gentle", "Soft"},
        {"Standard", "Standard"},
        {"Vocal", "Voice"},
        {"Glue", "Glue"},
        {"Punch", "Punch"},
        {"Tame peaks", "Peak tamer"},
        {"Night", "Night"},
    }};
    // The id must match a key exactly, case included; "Tame peaks", for example, is shown as "Peak
    // tamer". Only the label is translated, so an unknown id falls through and is shown as it is.
    for (const auto& [key, label] : labels) {
        if (std::strcmp(id, key) == 0)
            return translateUi(QString::fromLatin1(label));
    }
    return QString::fromLatin1(id);
}

namespace {

using Corvelane::OutputMode;

constexpr double lowestBandHz = 31.25;

// The mode combo's item data.
int modeData(OutputMode mode)
{
    return static_cast<int>(mode);
}

QString t(const char* text)
{
    return translateUi(QString::fromUtf8(text));
}

QString bandFrequencyText(double hz)
{
    // Three significant digits are enough for the doubled bands: 62.5 stays 62.5, 1000 becomes 1k
    // and 16000 becomes 16k.
    if (hz < 1000.0)
        return QString::number(hz, 'g', 3);
    return QString::number(hz / 1000.0, 'g', 3) + t("k");
}

QCheckBox* makeUnfocusedCheck(const QString& text, QWidget* parent)
{
    auto* box = new QCheckBox(text, parent);
    box->setFocusPolicy(Qt::NoFocus);
    return box;
}

}  // namespace

SoundPanel::SoundPanel(QWidget* parent)
    : QDialog(parent, Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setWindowTitle(t("Corvelane Sound"));
    setMinimumWidth(600);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 14, 16, 16);
    layout->setSpacing(10);
    layout->addWidget(makeOutputCard());
    layout->addWidget(makeEqualiserCard());
    layout->addWidget(makeDynamicsCard());
    layout->addStretch();
    // Connected after the cards have set their ranges, items and first values: updating is still
    // off here, so those steps would otherwise reach the handlers while the page is half built.
    connectControls();
    finishPage(this);
    // Filling lists the devices and runs the hints; a fresh page shows the default record.
    setSettings(SoundSettings{});
}

SoundPanel::~SoundPanel() = default;

QWidget* SoundPanel::makeOutputCard()
{
    QFrame* card = makeCard(this);
    QVBoxLayout* layout = makeCardColumn(card);
    layout->addWidget(makeEyebrowLabel(t("OUTPUT"), card));
    deviceBox = new QComboBox(card);
    deviceBox->setFocusPolicy(Qt::NoFocus);
    layout->addWidget(deviceBox);
    modeBox = new QComboBox(card);
    modeBox->setFocusPolicy(Qt::NoFocus);
    // Each row carries its mode as item data, and settings() and selectModeData go by that data,
    // not by the row number. Row 0 has one more role: it is the fallback for a mode that is not
    // found.
    modeBox->addItem(t("Shared (Windows mixer)"), modeData(OutputMode::Shared));
    modeBox->addItem(t("Auto (direct if the device allows)"), modeData(OutputMode::AutoDirect));
    modeBox->addItem(t("Exclusive (WASAPI Exclusive)"), modeData(OutputMode::Exclusive));
    layout->addWidget(modeBox);
    receiverCheck = new QCheckBox(card);
    layout->addWidget(wrappedCheck(receiverCheck, t("AV receiver (bitstream / multichannel PCM)"), card));
    outputHint = new QLabel(card);
    outputHint->setObjectName(QStringLiteral("hint"));
    outputHint->setWordWrap(true);
    layout->addWidget(outputHint);
    return card;
}

QWidget* SoundPanel::makeEqualiserCard()
{
    QFrame* card = makeCard(this);
    QVBoxLayout* layout = makeCardColumn(card);
    auto* header = new QHBoxLayout;
    header->addWidget(makeEyebrowLabel(t("EQUALIZER"), card));
    header->addStretch();
    eqPresetBox = new QComboBox(card);
    for (const EqualiserPreset& preset : equaliserPresets)
        eqPresetBox->addItem(t(preset.name));
    // Comes after the six table rows and so gets index 6, which is customPreset; the handlers and
    // setSettings rely on that position.
    eqPresetBox->addItem(t("Custom"));
    // The box ignores its own width (see finishPage): without a share of the row it would vanish.
    header->addWidget(eqPresetBox, 1);
    eqCheck = makeUnfocusedCheck(t("On"), card);
    header->addWidget(eqCheck);
    layout->addLayout(header);

    auto* bands = new QGridLayout;
    bands->setHorizontalSpacing(4);
    for (std::size_t i = 0; i < bandSliders.size(); ++i) {
        const int column = static_cast<int>(i);
        bandValues[i] = new QLabel(t("0"), card);
        bandValues[i]->setAlignment(Qt::AlignCenter);
        bandValues[i]->setObjectName(QStringLiteral("timeLabel"));
        bands->addWidget(bandValues[i], 0, column, Qt::AlignHCenter);
        bandSliders[i] = new QSlider(Qt::Vertical, card);
        // Whole dB steps, so a record read back from the page has whole gains.
        bandSliders[i]->setRange(-12, 12);
        bandSliders[i]->setValue(0);
        bandSliders[i]->setMinimumHeight(110);
        bandSliders[i]->setTickPosition(QSlider::NoTicks);
        bands->addWidget(bandSliders[i], 1, column, Qt::AlignHCenter);
        // Each band doubles the one before it: column 0 is 31.25 Hz, column 5 is 31.25 * 32 = 1000
        // Hz.
        auto* frequency = new QLabel(bandFrequencyText(lowestBandHz * std::ldexp(1.0, column)), card);
        frequency->setAlignment(Qt::AlignCenter);
        frequency->setObjectName(QStringLiteral("hint"));
        bands->addWidget(frequency, 2, column, Qt::AlignHCenter);
    }
    layout->addLayout(bands);
    preGainLine = new QLabel(card);
    preGainLine->setObjectName(QStringLiteral("hint"));
    layout->addWidget(preGainLine);
    return card;
}

QWidget* SoundPanel::makeDynamicsCard()
{
    QFrame* card = makeCard(this);
    auto* grid = new QGridLayout(card);
    grid->setContentsMargins(14, 12, 14, 12);
    grid->setHorizontalSpacing(12);
    grid->setVerticalSpacing(8);
    // The third column takes the spare width here, since the second holds the narrow "On" boxes;
    // makeCardGrid would stretch the second.
    grid->setColumnStretch(2, 1);

    grid->addWidget(makeEyebrowLabel(t("COMPRESSOR"), card), 0, 0);
    compCheck = makeUnfocusedCheck(t("On"), card);
    grid->addWidget(compCheck, 0, 1);
    compPresetBox = new QComboBox(card);
    compPresetBox->setFocusPolicy(Qt::NoFocus);
    // Filled in table order because the record's compPreset is simply this box's row.
    // cfStrengthBox and cfMode are tied in the same way, so reordering either list changes what
    // stored records mean.
    for (const Corvelane::CompressorPreset& preset : Corvelane::compressorPresets)
        compPresetBox->addItem(compressorPresetLabel(preset.name));
    grid->addWidget(compPresetBox, 0, 2);

    grid->addWidget(makeEyebrowLabel(t("CROSSFEED"), card), 1, 0);
    cfCheck = makeUnfocusedCheck(t("On"), card);
    grid->addWidget(cfCheck, 1, 1);
    auto* crossfeed = new QHBoxLayout;
    cfAmountSlider = new QSlider(Qt::Horizontal, card);
    // Hundredths of cfAmount: position 35 stands for 0.35.
    cfAmountSlider->setRange(0, 100);
    crossfeed->addWidget(cfAmountSlider, 1);
    cfStrengthBox = new QComboBox(card);
    cfStrengthBox->setFocusPolicy(Qt::NoFocus);
    cfStrengthBox->addItems({t("Weak"), t("Medium"), t("Strong")});
    crossfeed->addWidget(cfStrengthBox, 1);
    grid->addLayout(crossfeed, 1, 2);

    grid->addWidget(makeEyebrowLabel(t("LIMITER"), card), 2, 0);
    limiterCheck = new QCheckBox(card);
    limiterCheck->setFocusPolicy(Qt::NoFocus);
    grid->addWidget(wrappedCheck(limiterCheck, t("Overload (clipping) protection"), card), 2, 1, 1, 2);

    grid->addWidget(makeEyebrowLabel(t("GAIN"), card), 3, 0);
    auto* gain = new QHBoxLayout;
    gainSlider = new QSlider(Qt::Horizontal, card);
    gainSlider->setRange(0, 18);
    gainSlider->setToolTip(
        t("Makes the sound louder. Peaks are not distorted: the limiter holds them (it must be on)."));
    gain->addWidget(gainSlider, 1);
    gainValue = makeValueLabel(48, card);
    gain->addWidget(gainValue);
    grid->addLayout(gain, 3, 1, 1, 2);
    return card;
}

void SoundPanel::connectControls()
{
    // Wraps a member function in a slot that drops the signal's argument and does nothing while
    // updating is on. The flag is read when the signal arrives, not when the connection is made.
    const auto unlessUpdating = [this](auto reaction) {
        return [this, reaction] {
            if (!updating)
                (this->*reaction)();
        };
    };
    connect(deviceBox, &QComboBox::currentIndexChanged, this, unlessUpdating(&SoundPanel::emitSettings));
    connect(modeBox, &QComboBox::currentIndexChanged, this, [this] {
        if (updating)
            return;
        updateHints();
        emitSettings();
    });
    connect(receiverCheck, &QCheckBox::toggled, this, [this](bool on) {
        if (updating)
            return;
        // If the mode box was on another row, this move runs the mode handler too, which emits a
        // record of its own before the one below. Clearing the check leaves the mode box where it
        // is.
        if (on)
            selectModeData(modeData(OutputMode::Exclusive));
        updateHints();
        emitSettings();
    });
    connect(eqPresetBox, &QComboBox::currentIndexChanged, this, &SoundPanel::applyEqualiserPreset);
    for (QSlider* slider : bandSliders)
        connect(slider, &QSlider::valueChanged, this, &SoundPanel::bandMoved);
    for (QCheckBox* box : {eqCheck, compCheck, cfCheck, limiterCheck})
        connect(box, &QCheckBox::toggled, this, unlessUpdating(&SoundPanel::emitSettings));
    for (QComboBox* box : {compPresetBox, cfStrengthBox})
        connect(box, &QComboBox::currentIndexChanged, this, unlessUpdating(&SoundPanel::emitSettings));
    for (QSlider* slider : {cfAmountSlider, gainSlider})
        connect(slider, &QSlider::valueChanged, this, unlessUpdating(&SoundPanel::emitSettings));
}

void SoundPanel::selectModeData(int data)
{
    const int index = modeBox->findData(data);
    modeBox->setCurrentIndex(index < 0 ? 0 : index);
}

void SoundPanel::applyEqualiserPreset(int index)
{
    // The Custom row has no gains to apply, so choosing it leaves the sliders alone. An index of
    // -1 means the box has no selection.
    if (updating || index < 0 || index >= customPreset)
        return;
    // Without the flag each slider that moves would run bandMoved, which switches the box to
    // Custom and emits a half-applied preset. With it, one record goes out after the last band is
    // set. The check above ensures that the flag was off on entry, so it can simply be cleared
    // afterwards.
    updating = true;
    for (std::size_t i = 0; i < bandSliders.size(); ++i)
        bandSliders[i]->setValue(static_cast<int>(std::lround(equaliserPresets[index].gains[i])));
    updating = false;
    updateHints();
    emit settingsChanged(settings());
}

void SoundPanel::bandMoved()
{
    if (updating)
        return;
    {
        // Keeps the box silent while the page itself moves it. The block ends before the record is
        // emitted. A hand-set curve shows as Custom even if it equals a preset; the preset's name
        // returns when setSettings next finds the match.
        const QSignalBlocker blocker(eqPresetBox);
        eqPresetBox->setCurrentIndex(customPreset);
    }
    updateHints();
    emitSettings();
}

void SoundPanel::refreshDevices()
{
    // The old value is put back at the end because setSettings calls this in the middle of its own
    // filling, where the flag must stay on. Clearing and refilling the box would otherwise emit
    // records for passing selections.
    const bool wasUpdating = updating;
    updating = true;
    const QString remembered = deviceBox->currentData().toString();
    deviceBox->clear();
    deviceBox->addItem(t("Windows default device"), QString());
    for (const Corvelane::OutputDevice& device : Corvelane::listOutputDevices())
        deviceBox->addItem(QString::fromStdString(device.name), QString::fromStdString(device.id));
    // The selection is carried over by device id, since row numbers can shift when the list
    // changes. An id that is no longer listed falls back to row 0.
    const int index = deviceBox->findData(remembered, Qt::UserRole, Qt::MatchExactly | Qt::MatchCaseSensitive);
    deviceBox->setCurrentIndex(index < 0 ? 0 : index);
    updating = wasUpdating;
}

void SoundPanel::setSettings(const SoundSettings& value)
{
    // Stays on until every control is set, so filling the page emits nothing and a window that
    // calls this in answer to settingsChanged starts no loop.
    updating = true;
    refreshDevices();
    updating = true;
    const QString device = QString::fromStdString(value.device);
    int index = deviceBox->findData(device, Qt::UserRole, Qt::MatchExactly | Qt::MatchCaseSensitive);
    // A chosen device that is not listed gets a row of its own carrying its id, so that settings()
    // still returns that id and the user's choice survives the next change elsewhere on the page.
    if (index < 0 && !device.isEmpty()) {
        deviceBox->addItem(t("Selected device (not connected)"), device);
        index = deviceBox->count() - 1;
    }
    deviceBox->setCurrentIndex(index < 0 ? 0 : index);
    selectModeData(modeData(value.receiver ? OutputMode::Exclusive : value.mode));
    receiverCheck->setChecked(value.receiver);
    eqCheck->setChecked(value.eq);
    // Starts as Custom and stops at the first row whose gains are all exactly equal. Gains with a
    // 2.4 among them match no row; the box shows Custom and that slider is set to 2.
    int preset = customPreset;
    for (std::size_t row = 0; row < equaliserPresets.size() && preset == customPreset; ++row) {
        if (equaliserPresets[row].gains == value.eqGains)
            preset = static_cast<int>(row);
    }
    eqPresetBox->setCurrentIndex(preset);
    for (std::size_t i = 0; i < bandSliders.size(); ++i)
        bandSliders[i]->setValue(static_cast<int>(std::lround(value.eqGains[i])));
    compCheck->setChecked(value.comp);
    compPresetBox->setCurrentIndex(value.compPreset);
    cfCheck->setChecked(value.cf);
    cfAmountSlider->setValue(hundredths(value.cfAmount));
    cfStrengthBox->setCurrentIndex(value.cfMode);
    limiterCheck->setChecked(value.limiter);
    gainSlider->setValue(static_cast<int>(std::lround(value.boost)));
    updating = false;
    updateHints();
}

SoundSettings SoundPanel::settings() const
{
    SoundSettings value;
    value.device = deviceBox->currentData().toString().toStdString();
    value.mode = static_cast<OutputMode>(modeBox->currentData().toInt());
    value.receiver = receiverCheck->isChecked();
    // The receiver setting overrides the mode box, as it does in setSettings, so a record never
    // pairs the receiver with another mode.
    if (value.receiver)
        value.mode = OutputMode::Exclusive;
    value.eq = eqCheck->isChecked();
    for (std::size_t i = 0; i < bandSliders.size(); ++i)
        value.eqGains[i] = bandSliders[i]->value();
    value.comp = compCheck->isChecked();
    // A box without a selection reports -1; the record then gets row 0, keeping the index usable.
    value.compPreset = std::max(compPresetBox->currentIndex(), 0);
    value.cf = cfCheck->isChecked();
    value.cfAmount = cfAmountSlider->value() / 100.0;
    value.cfMode = std::max(cfStrengthBox->currentIndex(), 0);
    value.limiter = limiterCheck->isChecked();
    value.boost = gainSlider->value();
    return value;
}

void SoundPanel::updateHints()
{
    if (receiverCheck->isChecked()) {
        outputHint->setText(
            t("AC-3 and DTS are sent as IEC 61937 when the receiver accepts them; other codecs are decoded to "
              "multichannel PCM. WASAPI Exclusive is required. If passthrough is refused, playback retries as PCM."));
        return;
    }
    for (std::size_t i = 0; i < bandSliders.size(); ++i)
        bandValues[i]->setText(signedNumber(bandSliders[i]->value()));
    const int gain = gainSlider->value();
    gainValue->setText(gain < 1 ? t("0 dB") : t("+%1 dB").arg(gain));
    gainSlider->setEnabled(limiterCheck->isChecked());
    const SoundSettings value = settings();
    const double preGain = makeEqState(value).preGainDb;
    // The limit fits the one decimal shown: -0.04 would print as -0.0, so it takes the plain 0 dB
    // text, while -3.26 is shown as -3.3.
    preGainLine->setText(preGain < -0.05
                             ? t("Pre-gain: %1 dB (removes overload from the boost)").arg(preGain, 0, 'f', 1)
                             : t("Pre-gain: 0 dB"));
    switch (value.mode) {
    case OutputMode::Exclusive:
        outputHint->setText(
            t("The device is taken over completely: the sound bypasses the Windows mixer and other programs."));
        break;
    case OutputMode::AutoDirect:
        outputHint->setText(t("Direct output if the device accepts the file's format; otherwise shared mode."));
        break;
    default:
        outputHint->setText(t("The sound goes through the Windows mixer together with other programs."));
        break;
    }
}

void SoundPanel::emitSettings()
{
    // Does not look at updating itself; the connected handlers check it before they call. The
    // hints come first, so the page's texts are dealt with before a receiver of the signal can
    // fill the page again.
    updateHints();
    emit settingsChanged(settings());
}

}  // namespace CorvelaneVideo
