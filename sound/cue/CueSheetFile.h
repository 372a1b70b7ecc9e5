// Reading CUE sheets from disk, directly or through the process-wide one-entry cache (keyed by
// the sheet's path and last-write time). Any thread: the cache is guarded by its own mutex and
// sheets are read and parsed outside it. Failures are English messages in ERROR.
#pragma once

#include <filesystem>
#include <string>

#include "sound/cue/CueSheet.h"

namespace Corvelane {

// Sheets are a few kilobytes; anything larger than this is not a sheet and is refused unread.
constexpr std::uint64_t largestCueSheetBytes = 4 * 1024 * 1024;

// Reads, decodes and parses the sheet; false when it cannot be read or has no playable track.
bool loadCueSheet(const std::filesystem::path& path, CueSheet& sheet, std::string& error);

// As loadCueSheet, but a sheet whose path and last-write time match the cached one is copied
// from the cache; a successful load replaces the cache, a failed one leaves it as it was.
bool loadCueSheetCached(const std::filesystem::path& path, CueSheet& out, std::string& error);

}  // namespace Corvelane
