// Whether a path lies on a network share: the rule that decides where the read-ahead runs, and
// that the probe, subtitle extraction and playback diagnostics share; and the read size there.
// Any thread; it may ask the file system which volume holds the path.
#pragma once

#include <filesystem>

namespace CorvelaneVideo {

bool isNetworkPath(const std::filesystem::path& path);

// The largest single read FFmpeg's file protocol makes on a network path: CORVELANE_NET_BLOCK
// (handed on unchecked), or "1048576" when that is unset or empty. Read at every call.
const char* networkBlockSize();

}  // namespace CorvelaneVideo
