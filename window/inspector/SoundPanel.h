// The sound settings page of the inspector: shows a SoundSettings record as controls and emits a
// complete new record after every change the user makes. GUI thread; the window owns the page,
// applies and stores what it emits, and fills it again with what playback accepted.
#pragma once

#include "playback/settings/SoundSettings.h"

#include <QDialog>
#include <QString>

#include <array>

class QCheckBox;
class QComboBox;
class QLabel;
class QSlider;

namespace CorvelaneVideo {

struct EqualiserPreset {
    const char* name;
    std::array<double, SoundSettings::eqBandCount> gains;  // dB, lowest band first
};

// The preset box's rows; the box holds one more, "Custom", after them.
extern const std::array<EqualiserPreset, 6> equaliserPresets;

// The shown name of a compressor preset id; an unknown id comes back as itself.
QString compressorPresetLabel(const char* id);

class SoundPanel : public QDialog {
    Q_OBJECT

public:
    static constexpr int customPreset = static_cast<int>(equaliserPresets.size());

    explicit SoundPanel(QWidget* parent = nullptr);
    ~SoundPanel() override;

    void refreshDevices();
    void setSettings(const SoundSettings& value);
    SoundSettings settings() const;
    SoundSettings current() const { return settings(); }
    void updateHints();
    void emitSettings();

signals:
    void settingsChanged(const CorvelaneVideo::SoundSettings& value);

public:
    // The page's controls, in the order the page is built.
    QComboBox* deviceBox = nullptr;
    QComboBox* modeBox = nullptr;
    QLabel* outputHint = nullptr;
    QCheckBox* receiverCheck = nullptr;
    QCheckBox* eqCheck = nullptr;
    QComboBox* eqPresetBox = nullptr;
    std::array<QSlider*, SoundSettings::eqBandCount> bandSliders{};
    std::array<QLabel*, SoundSettings::eqBandCount> bandValues{};
    QLabel* preGainLine = nullptr;
    QCheckBox* compCheck = nullptr;
    QComboBox* compPresetBox = nullptr;
    QCheckBox* cfCheck = nullptr;
    QSlider* cfAmountSlider = nullptr;
    QComboBox* cfStrengthBox = nullptr;
    QCheckBox* limiterCheck = nullptr;
    QSlider* gainSlider = nullptr;
    QLabel* gainValue = nullptr;

private:
    QWidget* makeOutputCard();
    QWidget* makeEqualiserCard();
    QWidget* makeDynamicsCard();
    void connectControls();
    void selectModeData(int data);
    void applyEqualiserPreset(int index);
    void bandMoved();

    bool updating = false;
};

}  // namespace CorvelaneVideo
