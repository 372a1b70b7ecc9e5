// Playlists: named, ordered lists of paths; every change rewrites a list whole in one transaction.
#include "library/database/LibraryDatabase.h"

#include "library/database/detail/Statement.h"
#include "library/database/detail/UnixTime.h"

#include <sqlite3.h>

#include <string_view>
#include <unordered_set>

namespace CorvelaneVideo {

namespace {

bool validIndex(int index, std::size_t count)
{
    return index >= 0 && static_cast<std::size_t>(index) < count;
}

}  // namespace

std::int64_t LibraryDatabase::createPlaylist(const std::string& name)
{
    if (!connection || name.empty())
        return 0;
    detail::Statement statement(connection, "INSERT INTO playlists(name, created) VALUES(?1, ?2)");
    statement.bind(1, name);
    statement.bind(2, detail::unixNow());
    return statement.run() ? sqlite3_last_insert_rowid(connection) : 0;
}

namespace {

// PATHS without empty texts and without repeats, the first of each kept. The views point into
// the kept texts, which do not move once reserved.
std::vector<std::string> distinctPaths(std::vector<std::string> paths)
{
    std::vector<std::string> kept;
    kept.reserve(paths.size());
    std::unordered_set<std::string_view> held;
    for (std::string& path : paths) {
        if (path.empty() || held.count(path) != 0)
            continue;
        kept.push_back(std::move(path));
        held.insert(kept.back());
    }
    return kept;
}

}  // namespace

LibraryDatabase::NewPlaylist LibraryDatabase::createFilledPlaylist(const std::vector<std::string>& names,
                                                                   std::vector<std::string> paths)
{
    NewPlaylist made;
    // Immediate: a deferred transaction would hold its read lock while it waits to write, and a
    // writer committing meanwhile would make one of the two fail as busy.
    if (!connection || !runSql("BEGIN IMMEDIATE"))
        return made;
    const std::int64_t created = detail::unixNow();
    bool refused = false;
    {
        detail::Statement playlist(connection, "INSERT INTO playlists(name, created) VALUES(?1, ?2)");
        for (std::size_t i = 0; i < names.size() && made.id == 0 && !refused; ++i) {
            if (names[i].empty())
                continue;
            playlist.reset();
            playlist.bind(1, names[i]);
            playlist.bind(2, created);
            const int step = playlist.step();
            if (step == SQLITE_DONE)
                made.id = sqlite3_last_insert_rowid(connection);
            else
                refused = (step & 0xFF) != SQLITE_CONSTRAINT;
        }
    }
    detail::Statement insert(connection, "INSERT INTO playlist_items(playlist_id, position, path) VALUES(?1, ?2, ?3)");
    std::vector<std::string> kept = made.id != 0 ? distinctPaths(std::move(paths)) : std::vector<std::string>();
    bool ok = made.id != 0;
    for (std::size_t position = 0; ok && position < kept.size(); ++position) {
        insert.reset();
        insert.bind(1, made.id);
        insert.bind(2, static_cast<std::int64_t>(position));
        insert.bind(3, kept[position]);
        ok = insert.run();
    }
    if (ok && runSql("COMMIT")) {
        made.entries = std::move(kept);
        return made;
    }
    runSql("ROLLBACK");
    made.namesTaken = made.id == 0 && !refused;
    made.id = 0;
    return made;
}

bool LibraryDatabase::renamePlaylist(std::int64_t id, const std::string& name)
{
    if (!connection || name.empty())
        return false;
    detail::Statement statement(connection, "UPDATE playlists SET name = ?2 WHERE id = ?1");
    statement.bind(1, id);
    statement.bind(2, name);
    return statement.run() && sqlite3_changes(connection) > 0;
}

bool LibraryDatabase::deletePlaylist(std::int64_t id)
{
    detail::Statement entries(connection, "DELETE FROM playlist_items WHERE playlist_id = ?1");
    detail::Statement playlist(connection, "DELETE FROM playlists WHERE id = ?1");
    if (!entries.prepared() || !playlist.prepared())
        return false;
    entries.bind(1, id);
    playlist.bind(1, id);
    return entries.run() && playlist.run();
}

std::int64_t LibraryDatabase::playlistIdByName(const std::string& name)
{
    // The name column's own collation makes "=" compare as the UNIQUE constraint does.
    detail::Statement statement(connection, "SELECT id FROM playlists WHERE name = ?1");
    statement.bind(1, name);
    return statement.nextRow() ? statement.int64At(0) : 0;
}

std::vector<PlaylistInfo> LibraryDatabase::playlists()
{
    return readPlaylists().value_or(std::vector<PlaylistInfo>());
}

std::optional<std::vector<PlaylistInfo>> LibraryDatabase::readPlaylists()
{
    detail::Statement statement(connection,
                                "SELECT p.id, p.name, p.created, (SELECT COUNT(*) FROM playlist_items i WHERE "
                                "i.playlist_id = p.id) FROM playlists p ORDER BY p.id");
    std::vector<PlaylistInfo> lists;
    while (statement.nextRow()) {
        PlaylistInfo info;
        info.id = statement.int64At(0);
        info.name = statement.textAt(1);
        info.created = statement.int64At(2);
        info.count = statement.int32At(3);
        lists.push_back(std::move(info));
    }
    if (statement.failed())
        return std::nullopt;
    return lists;
}

std::vector<std::string> LibraryDatabase::playlistEntries(std::int64_t id)
{
    return readPlaylistEntries(id).value_or(std::vector<std::string>());
}

std::optional<std::vector<std::string>> LibraryDatabase::readPlaylistEntries(std::int64_t id)
{
    detail::Statement statement(connection,
                                "SELECT path FROM playlist_items WHERE playlist_id = ?1 ORDER BY position");
    statement.bind(1, id);
    std::vector<std::string> entries;
    while (statement.nextRow())
        entries.push_back(statement.textAt(0));
    if (statement.failed())
        return std::nullopt;
    return entries;
}

PlaylistSummary LibraryDatabase::playlistSummary(std::int64_t id)
{
    // Entries and items meet by the exact path text, each entry once, in playlist order.
    detail::Statement statement(connection,
                                "SELECT i.duration, i.has_thumb, i.path FROM playlist_items e JOIN items i ON "
                                "i.path = e.path WHERE e.playlist_id = ?1 ORDER BY e.position");
    statement.bind(1, id);
    PlaylistSummary summary;
    while (statement.nextRow()) {
        summary.duration += statement.doubleAt(0);
        if (!summary.pictureItem && statement.int64At(1) != 0)
            summary.pictureItem = statement.textAt(2);
    }
    if (statement.failed())
        return {};
    return summary;
}

// Every change below rewrites the list it read; a list that could not be read whole is never
// written back.
bool LibraryDatabase::addToPlaylist(std::int64_t id, const std::vector<std::string>& paths)
{
    std::optional<std::vector<std::string>> entries = readPlaylistEntries(id);
    if (!entries)
        return false;
    // The paths held so far by their text, so that each given path costs one lookup: a list of
    // 100 000 entries is read from a playlist file in one call. The views point into ENTRIES and
    // PATHS, which grow no more once reserved.
    entries->reserve(entries->size() + paths.size());
    std::unordered_set<std::string_view> held(entries->begin(), entries->end());
    for (const std::string& path : paths) {
        if (!path.empty() && held.insert(path).second)
            entries->push_back(path);
    }
    return replacePlaylistEntries(id, *entries);
}

bool LibraryDatabase::removePlaylistEntry(std::int64_t id, int index)
{
    std::optional<std::vector<std::string>> entries = readPlaylistEntries(id);
    if (!entries || !validIndex(index, entries->size()))
        return false;
    entries->erase(entries->begin() + index);
    return replacePlaylistEntries(id, *entries);
}

bool LibraryDatabase::movePlaylistEntry(std::int64_t id, int from, int to)
{
    std::optional<std::vector<std::string>> entries = readPlaylistEntries(id);
    if (!entries || !validIndex(from, entries->size()) || !validIndex(to, entries->size()))
        return false;
    std::string moved = std::move((*entries)[static_cast<std::size_t>(from)]);
    entries->erase(entries->begin() + from);
    entries->insert(entries->begin() + to, std::move(moved));
    return replacePlaylistEntries(id, *entries);
}

bool LibraryDatabase::replacePlaylistEntries(std::int64_t id, const std::vector<std::string>& paths)
{
    if (!runSql("BEGIN"))
        return false;
    bool ok = false;
    {
        detail::Statement clear(connection, "DELETE FROM playlist_items WHERE playlist_id = ?1");
        clear.bind(1, id);
        ok = clear.run();
    }
    detail::Statement insert(connection, "INSERT INTO playlist_items(playlist_id, position, path) VALUES(?1, ?2, ?3)");
    for (std::size_t position = 0; ok && position < paths.size(); ++position) {
        insert.reset();
        insert.bind(1, id);
        insert.bind(2, static_cast<std::int64_t>(position));
        insert.bind(3, paths[position]);
        ok = insert.run();
    }
    // A COMMIT that fails (busy) leaves the transaction open: later single writes would join it
    // and be lost with it at close, so it is rolled back at once.
    if (ok && runSql("COMMIT"))
        return true;
    runSql("ROLLBACK");
    return false;
}

}  // namespace CorvelaneVideo
