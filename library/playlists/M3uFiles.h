// Reading M3U/M3U8 playlist files into library paths and writing M3U8 files. Free functions on
// the caller's thread; they touch only the files named.
#pragma once

#include "library/database/LibraryPath.h"
#include "library/playlists/PlaylistFileEntry.h"

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace CorvelaneVideo {

// Larger files are not playlists anyone wrote: they read as holding no entries.
constexpr std::size_t maxPlaylistFileBytes = 16 * 1024 * 1024;

// The library paths of a playlist file, in file order; empty when it cannot be opened, is
// larger than the cap or holds no path.
std::vector<std::string> readM3u(const std::filesystem::path& file);

// The entries of playlist text BYTES read from a file in BASEFOLDER (UTF-8), in STYLE's paths.
std::vector<std::string> parseM3u(std::string_view bytes, std::string_view baseFolder, PathStyle style);

// Writes "#EXTM3U" and an "#EXTINF" line and a path line per entry, replacing FILE only once the
// whole text is written. Line breaks in a title become spaces; an entry whose path holds one
// is left out.
bool writeM3u8(const std::filesystem::path& file, const std::vector<PlaylistFileEntry>& entries);

// The text writeM3u8 writes.
std::string m3u8Text(const std::vector<PlaylistFileEntry>& entries);

}  // namespace CorvelaneVideo
