// Bringing the library's items under one watched folder up to date with the disk. Runs on the
// scan thread with that thread's own LibraryDatabase; STOP (shared with the GUI thread, may be
// null) is read once per walk entry. Probing may take long; the flag is not read during it.
// ONFILE, when given, is called on the scan thread after each video file was counted, with the
// folder's counts so far.
#pragma once

#include "library/scan/ScanResult.h"

#include <atomic>
#include <filesystem>
#include <functional>

namespace CorvelaneVideo {

class LibraryDatabase;

// A file whose probe fails is dropped from the library, unless its size or write time changed
// while it was probed: a file being written keeps its row and counts as failed.
ScanResult scanFolder(LibraryDatabase& database, const std::filesystem::path& folder,
                      const std::atomic<bool>* stop,
                      const std::function<void(const ScanResult& soFar)>& onFile = {});

namespace seam {
// Called on the scan thread right after each probe, with the file probed, before the probe's
// result is judged: the place of a writer that changes the file during the probe. Empty ends that.
void afterScanProbe(std::function<void(const std::filesystem::path&)> hook);
}  // namespace seam

}  // namespace CorvelaneVideo
