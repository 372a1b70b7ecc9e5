/*
 * Works out the size at which a picture is shown: 720x576 with sample aspect 16/15 and a 90 degree
 * rotation becomes 576x768.
 */
#include "media/picture/VideoFrame.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace CorvelaneVideo {

void VideoFrame::displaySize(int& outWidth, int& outHeight) const
{
    // An aspect of zero or less counts as square samples.
    const double aspect = sampleAspect > 0.0 ? sampleAspect : 1.0;
    double w = width * aspect;
    double h = height;
    // Odd quarter turns swap the sides, negative ones too, as -90 leaves a remainder of -1.
    if ((rotation / 90) % 2 != 0)
        std::swap(w, h);
    outWidth = std::max(1L, std::lround(w));
    outHeight = std::max(1L, std::lround(h));
}

}  // namespace CorvelaneVideo
