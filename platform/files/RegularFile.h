// Opening and writing files that come from outside the program's control (the data folder's
// files, markers left by an earlier run) without letting what stands in their place hang or
// redirect the caller. Any thread; a returned stream belongs to the caller.
#pragma once

#include <cstddef>
#include <cstdio>
#include <filesystem>

namespace platform {

// Opens PATH for reading ("rb") only when it is a regular file itself: a link in its place is
// not followed, and a FIFO or device is refused without blocking. Null when refused or missing.
std::FILE* openRegularFileForReading(const std::filesystem::path& path);

// Opens PATH for appending ("ab"), creating it when missing, under the same rule as
// openRegularFileForReading. Null when refused or when it cannot be opened.
std::FILE* openRegularFileForAppending(const std::filesystem::path& path);

// Writes SIZE bytes of DATA into a new file beside PATH and renames it over PATH, so that
// whatever stood at the name (an old file, a link, a FIFO) is replaced as a whole and never
// written through: a link's target stays as it was. The new file is readable by the user alone.
// False when any step failed (a folder at PATH, no room for the new file); PATH is then as it
// was and the new file is gone.
bool replaceFile(const std::filesystem::path& path, const void* data, std::size_t size);

}  // namespace platform
