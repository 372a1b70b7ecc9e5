// The picture settings page of the inspector: shows an ImageSettings record as controls and emits
// a complete new record after every change the user makes. GUI thread; the window owns the page,
// applies and stores what it emits, and fills it again when the picture changes from elsewhere.
#pragma once

#include "render/settings/ImageSettings.h"

#include <QDialog>

#include <array>

class QCheckBox;
class QComboBox;
class QLabel;
class QSlider;

namespace CorvelaneVideo {

class ImagePanel : public QDialog {
    Q_OBJECT

public:
    static constexpr int adjustmentCount = 6;
    static constexpr int cropCount = 4;

    explicit ImagePanel(QWidget* parent = nullptr);
    ~ImagePanel() override;

    void setSettings(const ImageSettings& value);
    ImageSettings settings() const;
    ImageSettings current() const { return settings(); }
    void emitSettings();
    void rotateBy(int degrees);
    void updateValueLabels();

signals:
    void settingsChanged(const CorvelaneVideo::ImageSettings& value);

public:
    // The page's controls, in the order the page is built; adjustments and crops in table order
    // (brightness, contrast, saturation, gamma, temperature, sharpness; left, top, right, bottom).
    QComboBox* profileBox = nullptr;
    std::array<QSlider*, adjustmentCount> adjustmentSliders{};
    std::array<QLabel*, adjustmentCount> adjustmentValues{};
    QComboBox* aspectBox = nullptr;
    QComboBox* scaleBox = nullptr;
    QCheckBox* mirrorHCheck = nullptr;
    QCheckBox* mirrorVCheck = nullptr;
    QLabel* rotationLabel = nullptr;
    int rotation = 0;
    std::array<QSlider*, cropCount> cropSliders{};
    std::array<QLabel*, cropCount> cropValues{};

private:
    QWidget* makeProfileCard();
    QWidget* makeShapeCard();
    void connectControls();
    void choosePreset(int index);
    void resetAll();

    bool updating = false;
};

}  // namespace CorvelaneVideo
