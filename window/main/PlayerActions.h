// The player's numbered actions and the key table that maps keys to them (the speed and picture
// mode tables the actions share with the menus are in PlayerTables.h). Pure data and functions,
// any thread.
#pragma once

#include <Qt>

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

}  // namespace CorvelaneVideo
