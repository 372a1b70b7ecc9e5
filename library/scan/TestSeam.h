// Test seam of the folder scan: what the tests arrange before a scan starts (an atomic, so the
// scan thread may read it meanwhile). Never used by the program.
#pragma once

#include <chrono>

namespace CorvelaneVideo::seam {

// How often a scan hands on its count of videos found (normally once a second).
void setScanProgressInterval(std::chrono::milliseconds interval);

// Once a second again.
void resetScanSeam();

}  // namespace CorvelaneVideo::seam
