// The tables the player's menus share with its keys: the speed steps, the picture modes and the
// aspect ratios offered. Constants and pure functions; any thread (speedText: GUI thread, it
// translates).
#pragma once

#include <QString>

#include <array>
#include <cstdint>

namespace CorvelaneVideo {

inline constexpr std::array<double, 10> kSpeedSteps{0.25, 0.5, 0.75, 1.0, 1.25, 1.5, 1.75, 2.0, 3.0, 4.0};

struct PictureModeRow {
    std::int32_t mode;
    const char* menuText;
    const char* osdText;
};

inline constexpr std::array<PictureModeRow, 4> kPictureModes{{
    {0, "Fit to window", "Picture: fit to window"},
    {1, "Fill the screen (crop the edges)", "Picture: fills the screen"},
    {2, "Stretch to the window", "Picture: stretched to the window"},
    {3, "Original size (1:1)", "Picture: original size"},
}};

struct AspectRatioRow {
    const char* text;
    double value;  // 0: as in the file
};

inline constexpr std::array<AspectRatioRow, 7> kAspectRatios{{
    {"Aspect ratio: as in the file", 0.0},
    {"4:3", 4.0 / 3.0},
    {"16:9", 16.0 / 9.0},
    {"16:10", 1.6},
    {"21:9", 7.0 / 3.0},
    {"2.35:1", 2.35},
    {"1:1", 1.0},
}};

// The speed with no decimals for a whole number, two for quarters, else one, then "×".
QString speedText(double speed);

}  // namespace CorvelaneVideo
