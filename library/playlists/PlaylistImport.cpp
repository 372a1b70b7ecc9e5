/*
 * Reads a playlist file, stores its paths as a new playlist under one of the offered names and
 * reports how far it got. Each early return leaves id at 0 and firstPlayable at -1, so the outcome
 * tells the cases apart.
 */
#include "library/playlists/PlaylistImport.h"

#include "library/database/LibraryDatabase.h"
#include "library/database/LibraryPath.h"
#include "library/playlists/M3uFiles.h"

#include <algorithm>
#include <system_error>

namespace CorvelaneVideo {

PlaylistImport importPlaylist(LibraryDatabase& db, const PlaylistImportJob& job)
{
    PlaylistImport result;
    std::vector<std::string> paths = readM3u(job.file);
    if (paths.empty()) {
        result.outcome = PlaylistImport::Outcome::NoEntries;
        return result;
    }
    LibraryDatabase::NewPlaylist made = db.createFilledPlaylist(job.names, std::move(paths));
    if (made.id == 0) {
        result.outcome = made.namesTaken ? PlaylistImport::Outcome::NamesTaken : PlaylistImport::Outcome::Refused;
        return result;
    }
    // paths was moved into the call above, so the entries come from the database's answer.
    result.entries = std::move(made.entries);
    result.outcome = PlaylistImport::Outcome::Imported;
    result.id = made.id;
    if (job.findPlayable)
        result.firstPlayable = firstEntryOnDisk(result.entries, 0);
    return result;
}

bool entryIsOnDisk(const std::filesystem::path& path)
{
    // symlink_status() does not follow links, so a link whose target is gone still counts as on
    // disk.
    std::error_code error;
    const auto status = std::filesystem::symlink_status(path, error);
    return !error && status.type() != std::filesystem::file_type::not_found;
}

int firstEntryOnDisk(const std::vector<std::string>& entries, int from)
{
    // A negative from counts as 0, and one past the end gives -1 without touching the disk.
    for (std::size_t i = static_cast<std::size_t>(std::max(from, 0)); i < entries.size(); ++i) {
        if (entryIsOnDisk(pathFromLibraryPath(entries[i])))
            return static_cast<int>(i);
    }
    return -1;
}

}  // namespace CorvelaneVideo
