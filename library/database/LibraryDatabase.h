// The library's storage: one SQLite connection (full-mutex mode, 3000 ms busy timeout) to the
// library file. Each thread that uses the library opens an instance of its own; an instance is
// used by one thread and never copied. Every operation reports failure only through its result
// (false, 0, an empty list or no item), and does so while closed; only open gives a text. A
// reading that meets an error fails whole: no list is cut short, and no change is made from it.
// A write-protected file opens read-only, so its library can be shown; its writes fail.
//   LibraryDatabase.cpp            open, close, userVersion
//   LibraryDatabase_Items.cpp      folders, items, queries, favourites, thumbnail flags
//   LibraryDatabase_Playlists.cpp  playlists and their entries
//   LibraryDatabase_PlayState.cpp  resume positions, play counts, stream choices
#pragma once

#include "library/database/LibraryItem.h"
#include "library/playlists/PlaylistInfo.h"
#include "library/playlists/PlaylistSummary.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

struct sqlite3;

namespace CorvelaneVideo {

class LibraryDatabase {
public:
    LibraryDatabase() = default;
    ~LibraryDatabase();
    LibraryDatabase(const LibraryDatabase&) = delete;
    LibraryDatabase& operator=(const LibraryDatabase&) = delete;

    // Closes what is open, then opens PATH and puts the schema in place; false with ERROR set.
    bool open(const std::filesystem::path& path, std::string& error);
    void close();
    bool isOpen() const { return connection != nullptr; }
    // Open on a write-protected file: everything reads, nothing writes.
    bool isReadOnly() const;
    int userVersion();

    bool addFolder(const std::filesystem::path& folder);
    std::vector<std::filesystem::path> folders();
    std::optional<LibraryItem> itemByPath(const std::filesystem::path& path);
    // The item stored under KEY exactly (a library path as the library holds it, not normalised).
    std::optional<LibraryItem> itemByKey(const std::string& key);
    std::vector<LibraryItem> itemsUnderFolder(const std::filesystem::path& folder);
    // SORT 0 title, 1 added, 2 last played, 3 duration, 4 size; FILTER 0 all, 1 in progress,
    // 2 played, 3 favourites. SEARCH is UTF-8, matched in the folded title.
    std::vector<LibraryItem> queryItems(const std::string& search, int sort, int filter);
    bool upsertItem(const LibraryItem& item);
    bool removeItem(const std::filesystem::path& path);
    bool removePathEverywhere(const std::filesystem::path& path);
    bool setFavorite(const std::filesystem::path& path, bool on);
    bool setHasThumb(const std::filesystem::path& path, bool on);
    bool forgetThumbnails();

    std::int64_t createPlaylist(const std::string& name);
    // The id of the playlist that holds NAME up to ASCII letter case (as names are unique), 0
    // when none does or it cannot be read: tells a name already taken from a refused write.
    std::int64_t playlistIdByName(const std::string& name);
    // A new playlist under the first of NAMES not taken, holding PATHS as addToPlaylist would
    // add them to an empty playlist, made in one transaction: it appears whole or not at all.
    struct NewPlaylist {
        std::int64_t id = 0;               // 0: none made
        bool namesTaken = false;           // none made because every name is taken (else: refused)
        std::vector<std::string> entries;  // what it holds
    };
    NewPlaylist createFilledPlaylist(const std::vector<std::string>& names, std::vector<std::string> paths);
    bool renamePlaylist(std::int64_t id, const std::string& name);
    bool deletePlaylist(std::int64_t id);
    std::vector<PlaylistInfo> playlists();
    std::vector<std::string> playlistEntries(std::int64_t id);
    // The entries that are library items, read in one statement: their summed durations and the
    // first with a thumbnail.
    PlaylistSummary playlistSummary(std::int64_t id);
    bool addToPlaylist(std::int64_t id, const std::vector<std::string>& paths);
    bool removePlaylistEntry(std::int64_t id, int index);
    bool movePlaylistEntry(std::int64_t id, int from, int to);
    bool replacePlaylistEntries(std::int64_t id, const std::vector<std::string>& paths);

    bool savePlayState(const std::filesystem::path& path, double position, double duration);
    bool saveStreamChoice(const std::filesystem::path& path, int audioStream, int subtitleTrack);

private:
    bool runSql(const char* sql);
    bool openFailed(std::string& error, std::string text);
    std::optional<int> readUserVersion();
    bool passesQuickCheck();
    // The readings a change is made from: none when they met an error.
    std::optional<std::vector<PlaylistInfo>> readPlaylists();
    std::optional<std::vector<std::string>> readPlaylistEntries(std::int64_t id);

    sqlite3* connection = nullptr;
};

}  // namespace CorvelaneVideo
