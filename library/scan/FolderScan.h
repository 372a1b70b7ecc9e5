// Bringing the library's items under one watched folder up to date with the disk. Runs on the
// scan thread with that thread's own LibraryDatabase; STOP (shared with the GUI thread, may be
// null) is read once per walk entry. Probing may take long; the flag is not read during it.
#pragma once

#include "library/scan/ScanResult.h"

#include <atomic>
#include <filesystem>

namespace CorvelaneVideo {

class LibraryDatabase;

ScanResult scanFolder(LibraryDatabase& database, const std::filesystem::path& folder,
                      const std::atomic<bool>* stop);

}  // namespace CorvelaneVideo
