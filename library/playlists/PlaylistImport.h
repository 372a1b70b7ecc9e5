// Importing a playlist file as a library playlist, as one job for a worker thread: the file is
// read and its entries written through the worker's own library connection, so the window's
// thread neither reads 100 000 lines nor waits for their writing. Free functions on the caller's
// thread; they touch only the files named and the connection given.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace CorvelaneVideo {

class LibraryDatabase;

struct PlaylistImportJob {
    std::filesystem::path file;      // the M3U or M3U8 file
    std::vector<std::string> names;  // the names to try, in order (UTF-8)
    bool findPlayable = false;       // look for the first entry on disk
};

struct PlaylistImport {
    enum class Outcome {
        Imported,
        NoEntries,   // the file could not be read or holds no path
        NamesTaken,  // every name is taken
        Refused,     // the library is not open or refused the playlist
    };
    Outcome outcome = Outcome::Refused;
    std::int64_t id = 0;
    std::vector<std::string> entries;  // as the playlist holds them
    int firstPlayable = -1;            // with findPlayable: the first entry on disk, -1 for none
};

PlaylistImport importPlaylist(LibraryDatabase& db, const PlaylistImportJob& job);

// Whether something is at PATH (any kind of entry); a path whose status cannot be read counts
// as missing.
bool entryIsOnDisk(const std::filesystem::path& path);
// The first of ENTRIES (library paths) from FROM on that is on disk, or -1.
int firstEntryOnDisk(const std::vector<std::string>& entries, int from);

}  // namespace CorvelaneVideo
