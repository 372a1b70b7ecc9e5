// Which files the library counts as videos: by extension, from a fixed set of 52. Any thread.
#pragma once

#include <filesystem>

namespace CorvelaneVideo {

bool isVideoFile(const std::filesystem::path& path);

}  // namespace CorvelaneVideo
