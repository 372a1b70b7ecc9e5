// The picture export's conversion as it stood before it was made faster, kept as the oracle
// for byte-identical output. Pure function, any thread.
#pragma once

#include "media/picture/VideoFrame.h"

#include <cstdint>
#include <vector>

namespace CorvelaneTest {

bool referenceFrameToRgb(const CorvelaneVideo::VideoFrame& frame, int width, int height,
                         std::vector<std::uint8_t>& pixels);

}  // namespace CorvelaneTest
