// The control bar's outline icons, drawn at run time in one colour, and in the dim text colour
// for a disabled button. GUI thread.
#pragma once

#include <QColor>
#include <QIcon>

namespace CorvelaneVideo {

enum IconKind : int {
    Play = 0,
    Pause = 1,
    Stop = 2,
    Previous = 3,
    Next = 4,
    Volume = 5,
    Muted = 6,
    FullScreen = 7,
    LeaveFullScreen = 8,
    AudioTracks = 9,
    Folder = 10,
    Subtitles = 11,
    PictureFormat = 12,
};

// A 96x96 pixmap drawn on a 24x24 grid; a kind outside 0..12 gives a transparent one.
QIcon makeIcon(int kind, const QColor& color);

}  // namespace CorvelaneVideo
