// The player's numbered actions, the key table that maps keys to them, and the speed and picture
// mode tables the actions and menus share. Pure data and functions, any thread.
#pragma once

#include <QString>
#include <Qt>

#include <array>
#include <cstdint>

namespace CorvelaneVideo {

enum PlayerAction : int {
    NoAction = 0,
    TogglePlay = 1,
    Play,
    Pause,
    Stop,
    SeekBack,
    SeekForward,
    SeekBackLong,
    SeekForwardLong,
    VolumeUp,
    VolumeDown,
    ToggleFullScreen,
    LeaveFullScreen,
    ToggleMute,
    NextAudioTrack,
    ToggleDetails,
    NextSubtitleTrack,
    SubtitleEarlier,
    SubtitleLater,
    ToggleHardwareDecoding,
    ToggleSoundPanel,
    ToggleLibrary,
    PreviousFile,
    NextFile,
    SeekToStart,
    PreviousChapter,
    NextChapter,
    ABRepeat,
    Slower,
    Faster,
    NormalSpeed,
    PreviousFrame,
    NextFrame,
    Snapshot,
    ToggleAlwaysOnTop,
    SoundEarlier,
    SoundLater,
    TogglePicturePanel,
    ShowAnalyzer,
    CycleScale,
};
constexpr int lastPlayerAction = CycleScale;

// The action of KEY with MODIFIERS (Shift alone matters; the caller leaves Ctrl, Alt and Meta
// alone before asking). Esc is LeaveFullScreen only in full screen.
PlayerAction actionForKey(int key, Qt::KeyboardModifiers modifiers, bool fullScreen);

inline constexpr std::array<double, 10> speedTable{0.25, 0.5, 0.75, 1.0, 1.25, 1.5, 1.75, 2.0, 3.0, 4.0};

struct PictureMode {
    std::int32_t mode;
    const char* menuText;  // UTF-8, translated where shown
    const char* osdText;
};
extern const std::array<PictureMode, 4> pictureModes;

// The speed with 0, 1 or 2 decimals and the sign "×": 1×, 0.25×, 1.5×.
QString speedText(double speed);

}  // namespace CorvelaneVideo
