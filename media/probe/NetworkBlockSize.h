// The largest single read of FFmpeg's file protocol for files on network paths, where many
// small reads are slow. Pure apart from reading the environment; any thread.
#pragma once

#include <filesystem>

struct AVDictionary;

namespace CorvelaneVideo {

// On a network path, sets "blocksize" in OPTIONS to networkBlockSize(); elsewhere does nothing.
void applyNetworkBlockSize(AVDictionary** options, const std::filesystem::path& path);

}  // namespace CorvelaneVideo
