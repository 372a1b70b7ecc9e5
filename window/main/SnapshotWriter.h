// The snapshot's work off the GUI thread: one decoded picture converted to RGB at its display
// size and written as a PNG file. Pure functions of the frame (only read) and the file; any
// thread.
#pragma once

#include "media/picture/VideoFrame.h"

#include <QSize>
#include <QString>

namespace CorvelaneVideo {

// The picture's display size (sample aspect and the stream's rotation applied), scaled down
// with its shape kept when it would pass 16384 pixels a side or 8192 x 8192 pixels in all:
// a hostile pixel aspect must not ask for gigabytes.
QSize snapshotSize(const VideoFrame& frame);

// True when the picture was converted and the whole file written to PATH. Running out of memory
// is a failure like any other.
bool writeSnapshot(const VideoFrame& frame, const QString& path);

}  // namespace CorvelaneVideo
