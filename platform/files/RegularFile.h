// Opening a file that comes from outside (a marker left by an earlier run) without letting
// what stands in its place hang or redirect the caller. Any thread.
#pragma once

#include <cstdio>
#include <filesystem>

namespace platform {

// Opens PATH for reading ("rb") only when it is a regular file itself: a link in its place is
// not followed, and a FIFO or device is refused without blocking. Null when refused or missing.
std::FILE* openRegularFileForReading(const std::filesystem::path& path);

}  // namespace platform
