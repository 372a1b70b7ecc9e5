/*
 * Translates a key press into a player action without carrying it out. It keeps no state: the
 * caller passes in the modifiers and whether the window is full screen, and gets NoAction for a
 * key that has no meaning here. Several keys may lead to the same action.
 */
#include "window/main/PlayerActions.h"

namespace CorvelaneVideo {

PlayerAction actionForKey(int key, Qt::KeyboardModifiers modifiers, bool fullScreen)
{
    // Shift is the only modifier looked at, and only the left, right, page up and page down keys
    // use it. Ctrl+S therefore gives the same action as S, so a caller that wants such
    // combinations must take them first.
    const bool shift = modifiers.testFlag(Qt::ShiftModifier);
    switch (key) {
    case Qt::Key_Space:
    case Qt::Key_MediaTogglePlayPause: return TogglePlay;
    case Qt::Key_MediaPlay: return Play;
    case Qt::Key_MediaPause: return Pause;
    case Qt::Key_MediaStop: return Stop;
    case Qt::Key_Left: return shift ? SeekBackLong : SeekBack;
    case Qt::Key_Right: return shift ? SeekForwardLong : SeekForward;
    case Qt::Key_Up: return VolumeUp;
    case Qt::Key_Down: return VolumeDown;
    case Qt::Key_F:
    case Qt::Key_Return:
    case Qt::Key_Enter: return ToggleFullScreen;
    // Outside full screen Escape does nothing, so it cannot switch full screen on.
    case Qt::Key_Escape: return fullScreen ? LeaveFullScreen : NoAction;
    case Qt::Key_M: return ToggleMute;
    case Qt::Key_A: return NextAudioTrack;
    case Qt::Key_I: return ToggleDetails;
    case Qt::Key_S: return NextSubtitleTrack;
    case Qt::Key_Z: return SubtitleEarlier;
    case Qt::Key_X: return SubtitleLater;
    case Qt::Key_H: return ToggleHardwareDecoding;
    case Qt::Key_E: return ToggleSoundPanel;
    case Qt::Key_L: return ToggleLibrary;
    case Qt::Key_PageUp: return shift ? PreviousChapter : PreviousFile;
    // The media keys change file with or without Shift, unlike the page keys.
    case Qt::Key_MediaPrevious: return PreviousFile;
    case Qt::Key_PageDown: return shift ? NextChapter : NextFile;
    case Qt::Key_MediaNext: return NextFile;
    case Qt::Key_Home: return SeekToStart;
    case Qt::Key_Backslash: return ABRepeat;
    case Qt::Key_BracketLeft: return Slower;
    case Qt::Key_BracketRight: return Faster;
    case Qt::Key_Backspace: return NormalSpeed;
    case Qt::Key_Comma: return PreviousFrame;
    case Qt::Key_Period: return NextFrame;
    case Qt::Key_P: return Snapshot;
    case Qt::Key_T: return ToggleAlwaysOnTop;
    case Qt::Key_J: return SoundEarlier;
    case Qt::Key_K: return SoundLater;
    case Qt::Key_V: return TogglePicturePanel;
    case Qt::Key_D: return ShowAnalyzer;
    case Qt::Key_R: return CycleScale;
    default: return NoAction;
    }
}

}  // namespace CorvelaneVideo
