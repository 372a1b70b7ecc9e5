// The subtitle look page of the inspector: shows a SubtitleAppearance record as controls and
// emits a complete new record after every change the user makes. GUI thread; the window owns the
// page and hands what it emits to the renderer and the settings store.
#pragma once

#include "render/settings/SubtitleAppearance.h"

#include <QDialog>
#include <QString>

#include <array>
#include <cstdint>

class QCheckBox;
class QLabel;
class QPushButton;
class QSlider;

namespace CorvelaneVideo {

// The colour buttons' style: COLOUR's low 24 bits as the face, WIDTH pixels wide.
QString colourButtonStyle(std::uint32_t colour, int width);

class SubtitlePanel : public QDialog {
    Q_OBJECT

public:
    static constexpr std::array<std::uint32_t, 4> quickColours{0xFFFFFF, 0xFFE24A, 0x7FE9FF, 0x8CFF8C};

    explicit SubtitlePanel(QWidget* parent = nullptr);
    ~SubtitlePanel() override;

    void setAppearance(const SubtitleAppearance& value);
    SubtitleAppearance appearance() const;
    SubtitleAppearance current() const { return appearance(); }
    void emitAppearance();

signals:
    void appearanceChanged(const CorvelaneVideo::SubtitleAppearance& value);

public:
    // The page's controls, in the order the page is built.
    QSlider* sizeSlider = nullptr;
    QLabel* sizeValue = nullptr;
    QPushButton* colourButton = nullptr;
    std::array<QPushButton*, quickColours.size()> quickColourButtons{};
    QCheckBox* forceColourCheck = nullptr;
    QSlider* backgroundSlider = nullptr;
    QLabel* backgroundValue = nullptr;
    QCheckBox* outlineCheck = nullptr;
    QSlider* liftSlider = nullptr;
    QLabel* liftValue = nullptr;
    QCheckBox* insideCheck = nullptr;
    QPushButton* resetButton = nullptr;
    std::uint32_t colour = 0xFFFFFF;

private:
    QLayout* makeColourRow(QWidget* card);
    void setColour(std::uint32_t rgb);
    void chooseColour();
    void updateValueLabels();

    bool updating = false;
};

}  // namespace CorvelaneVideo
