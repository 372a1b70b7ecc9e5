// Whether a folder is a mount point the system names (its file system table) with nothing
// mounted on it: there the folder is an empty stand-in, as a missing drive is elsewhere.
// Reads the tables anew at every call; any thread.
#pragma once

#include <filesystem>

namespace platform {

bool isUnmountedMountPoint(const std::filesystem::path& folder);

}  // namespace platform
