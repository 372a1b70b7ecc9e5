// Whether a path lies on a network share: the rule that decides where the read-ahead runs, and
// that the probe, subtitle extraction and playback diagnostics share. Any thread; it may ask
// the file system which volume holds the path.
#pragma once

#include <filesystem>

namespace CorvelaneVideo {

bool isNetworkPath(const std::filesystem::path& path);

}  // namespace CorvelaneVideo
