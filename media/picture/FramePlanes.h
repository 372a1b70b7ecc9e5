// Whether a VideoFrame's two planes really hold what its size and strides promise, so that
// readers never run past them. Pure function, any thread.
#pragma once

#include "media/picture/VideoFrame.h"

namespace CorvelaneVideo {

// True when width and height are positive, each stride covers a row of its plane, and the luma
// and chroma planes hold at least height and (height + 1) / 2 rows of their strides.
bool videoFramePlanesComplete(const VideoFrame& frame);

}  // namespace CorvelaneVideo
