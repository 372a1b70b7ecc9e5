// Watched folders and video items: lookups, the in-memory query, upserts and flags.
#include "library/database/LibraryDatabase.h"

#include "library/database/LibraryPath.h"
#include "library/database/LibraryText.h"
#include "library/database/detail/SortedItems.h"
#include "library/database/detail/Statement.h"
#include "library/database/detail/UnixTime.h"

#include <sqlite3.h>

#include <algorithm>

namespace CorvelaneVideo {

namespace {

// The order is a contract with readItem, which reads columns 0 to 16 by number. A new column goes
// at the end, or every later index there must move with it.
constexpr std::string_view itemColumns =
    "id, path, title, size, mtime, added, last_played, duration, width, height, vcodec, last_position, "
    "play_count, audio_stream, subtitle_track, has_thumb, favorite";

// Every item statement is "SELECT ", the column list and a tail; rows are read by these indices.
std::string selectItems(std::string_view tail)
{
    return "SELECT " + std::string(itemColumns) + std::string(tail);
}

LibraryItem readItem(const detail::Statement& row)
{
    LibraryItem item;
    item.id = row.int64At(0);
    item.path = row.textAt(1);
    item.title = row.textAt(2);
    item.size = row.int64At(3);
    item.mtime = row.int64At(4);
    item.added = row.int64At(5);
    item.last_played = row.int64At(6);
    item.duration = row.doubleAt(7);
    item.width = row.int32At(8);
    item.height = row.int32At(9);
    item.vcodec = row.textAt(10);
    item.last_position = row.doubleAt(11);
    item.play_count = row.int32At(12);
    item.audio_stream = row.int32At(13);
    item.subtitle_track = row.int32At(14);
    item.has_thumb = row.int64At(15) != 0;
    item.favorite = row.int64At(16) != 0;
    return item;
}

// An empty result means either no match or a failed read; rows gathered before an error are
// dropped.
std::vector<LibraryItem> readItems(detail::Statement& statement)
{
    std::vector<LibraryItem> items;
    while (statement.nextRow())
        items.push_back(readItem(statement));
    if (statement.failed())
        return {};
    return items;
}

// An item counts as played once last_played is set, since the column starts at 0, even if it was
// never finished. An unknown filter number keeps everything.
bool keptByFilter(const LibraryItem& item, int filter)
{
    switch (filter) {
    case 1:
        return isInProgress(item.duration, item.last_position);
    case 2:
        return item.last_played >= 1;
    case 3:
        return item.favorite;
    default:
        return true;
    }
}

std::string folderPrefix(const std::filesystem::path& folder)
{
    std::string prefix = libraryPath(folder);
    // The closing separator keeps neighbours apart: "/media/film/" does not match
    // "/media/films/a.mkv", while "/media/film" would. A root that already ends in one gets no
    // second, and an empty text does not turn into the root.
    if (!prefix.empty() && prefix.back() != '\\' && prefix.back() != '/')
        prefix += std::string(1, platform::nativePathStyle() == PathStyle::windows ? '\\' : '/');
    return prefix;
}

}  // namespace

bool LibraryDatabase::addFolder(const std::filesystem::path& folder)
{
    // A folder already listed is skipped by OR IGNORE and still counts as success.
    detail::Statement statement(connection, "INSERT OR IGNORE INTO folders(path) VALUES(?1)");
    statement.bind(1, libraryPath(folder));
    return statement.run();
}

std::vector<std::filesystem::path> LibraryDatabase::folders()
{
    detail::Statement statement(connection, "SELECT path FROM folders ORDER BY path");
    std::vector<std::filesystem::path> paths;
    while (statement.nextRow())
        paths.push_back(pathFromLibraryPath(statement.textAt(0)));
    if (statement.failed())
        return {};
    return paths;
}

std::optional<LibraryItem> LibraryDatabase::itemByPath(const std::filesystem::path& path)
{
    return itemByKey(libraryPath(path));
}

std::optional<LibraryItem> LibraryDatabase::itemByKey(const std::string& key)
{
    detail::Statement statement(connection, selectItems(" FROM items WHERE path = ?1"));
    statement.bind(1, key);
    if (!statement.nextRow())
        return std::nullopt;
    return readItem(statement);
}

std::vector<LibraryItem> LibraryDatabase::itemsUnderFolder(const std::filesystem::path& folder)
{
    // Comparing the leading characters takes "%" and "_" in a folder name literally, which LIKE
    // would read as wildcards.
    detail::Statement statement(connection, selectItems(" FROM items WHERE substr(path, 1, length(?1)) = ?1"));
    statement.bind(1, folderPrefix(folder));
    return readItems(statement);
}

// Filter, search and order are applied here to every row of the table, not in SQL. Titles are
// folded only if the search or the order needs it; otherwise the sorter receives an empty folded
// text.
std::vector<LibraryItem> LibraryDatabase::queryItems(const std::string& search, int sort, int filter)
{
    detail::Statement statement(connection, selectItems(" FROM items"));
    const std::string needle = foldCase(search);
    detail::SortedItems sorted(sort);
    const bool folds = !needle.empty() || sorted.wantsFoldedTitles();
    // Kept outside the loop so that its buffer is reused from row to row.
    std::string folded;
    while (statement.nextRow()) {
        LibraryItem item = readItem(statement);
        if (!keptByFilter(item, filter))
            continue;
        // Folded while the row is at hand: a second walk over the items would fetch each anew.
        if (folds) {
            folded.clear();
            appendFoldedCase(folded, item.title);
            if (!needle.empty() && folded.find(needle) == std::string::npos)
                continue;
        }
        sorted.add(std::move(item), folded);
    }
    if (statement.failed())
        return {};
    return sorted.take();
}

bool LibraryDatabase::upsertItem(const LibraryItem& item)
{
    // For a known path only the file's own facts are replaced: added, favorite, the play state and
    // the stream choices stay. The right-hand sides see the row as it was, so the CASE compares
    // the old size and mtime although both are set in the same statement. With 700 and 50 stored,
    // an mtime of 60 clears has_thumb, while 700 and 50 again keep it.
    detail::Statement statement(
        connection,
        "INSERT INTO items(path, title, size, mtime, added, duration, width, height, vcodec) "
        "VALUES(?1,?2,?3,?4,?5,?6,?7,?8,?9) ON CONFLICT(path) DO UPDATE SET title=?2, "
        "has_thumb=CASE WHEN size != ?3 OR mtime != ?4 THEN 0 ELSE has_thumb END, size=?3, mtime=?4, "
        "duration=?6, width=?7, height=?8, vcodec=?9");
    statement.bind(1, item.path);
    statement.bind(2, item.title);
    statement.bind(3, item.size);
    statement.bind(4, item.mtime);
    statement.bind(5, item.added == 0 ? detail::unixNow() : item.added);
    // Takes effect only for a new row, as the update part does not assign added.
    statement.bind(6, item.duration);
    statement.bind(7, item.width);
    statement.bind(8, item.height);
    statement.bind(9, item.vcodec);
    return statement.run();
}

bool LibraryDatabase::removeItem(const std::filesystem::path& path)
{
    detail::Statement statement(connection, "DELETE FROM items WHERE path = ?1");
    statement.bind(1, libraryPath(path));
    return statement.run();
}

// Not one transaction: the item goes first, then each affected playlist is rewritten in a
// transaction of its own. False can therefore mean that part of the work is done.
bool LibraryDatabase::removePathEverywhere(const std::filesystem::path& path)
{
    if (!connection)
        return false;
    const std::string key = libraryPath(path);
    bool ok = removeItem(path);
    const std::optional<std::vector<PlaylistInfo>> lists = readPlaylists();
    if (!lists)
        return false;
    for (const PlaylistInfo& playlist : *lists) {
        std::optional<std::vector<std::string>> entries = readPlaylistEntries(playlist.id);
        if (!entries) {
            ok = false;
            continue;
        }
        // Entries are compared as file paths in the platform's style, whereas the item was deleted
        // by its exact key.
        const auto kept =
            std::remove_if(entries->begin(), entries->end(), [&](const std::string& entry) {
                return sameFilePath(entry, key, platform::nativePathStyle());
            });
        // A playlist without the path is not rewritten.
        if (kept == entries->end())
            continue;
        entries->erase(kept, entries->end());
        // The rewrite stands left of && so that it still runs after an earlier playlist has
        // failed.
        ok = replacePlaylistEntries(playlist.id, *entries) && ok;
    }
    return ok;
}

bool LibraryDatabase::setFavorite(const std::filesystem::path& path, bool on)
{
    detail::Statement statement(connection, "UPDATE items SET favorite = ?2 WHERE path = ?1");
    statement.bind(1, libraryPath(path));
    statement.bind(2, std::int64_t(on ? 1 : 0));
    // The change count is read only after a successful run, since otherwise it would belong to an
    // earlier statement. SQLite counts matched rows even if the value stays the same, so false
    // means a failed write or a path not in the library.
    return statement.run() && sqlite3_changes(connection) > 0;
}

// Unlike setFavorite, this does not check the change count, so a path without an item is no
// failure.
bool LibraryDatabase::setHasThumb(const std::filesystem::path& path, bool on)
{
    detail::Statement statement(connection, "UPDATE items SET has_thumb = ?2 WHERE path = ?1");
    statement.bind(1, libraryPath(path));
    statement.bind(2, std::int64_t(on ? 1 : 0));
    return statement.run();
}

bool LibraryDatabase::forgetThumbnails()
{
    return runSql("UPDATE items SET has_thumb = 0");
}

}  // namespace CorvelaneVideo
