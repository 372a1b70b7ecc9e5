#include "library/database/LibraryDatabase.h"

#include "library/database/LibraryText.h"
#include "library/database/detail/LibrarySeamState.h"
#include "library/database/detail/Statement.h"

#include <sqlite3.h>

namespace CorvelaneVideo {

namespace {

constexpr int knownSchemaVersion = 1;

constexpr const char* createSchema =
    "CREATE TABLE IF NOT EXISTS folders(path TEXT PRIMARY KEY);"
    "CREATE TABLE IF NOT EXISTS items( id INTEGER PRIMARY KEY AUTOINCREMENT, path TEXT UNIQUE NOT NULL, "
    "title TEXT, size INTEGER DEFAULT 0, mtime INTEGER DEFAULT 0, added INTEGER DEFAULT 0, "
    "last_played INTEGER DEFAULT 0, duration REAL DEFAULT 0, width INTEGER DEFAULT 0, height INTEGER DEFAULT 0, "
    "vcodec TEXT DEFAULT '', last_position REAL DEFAULT 0, play_count INTEGER DEFAULT 0, "
    "audio_stream INTEGER DEFAULT -1, subtitle_track INTEGER DEFAULT -2, has_thumb INTEGER DEFAULT 0);"
    "CREATE TABLE IF NOT EXISTS playlists(id INTEGER PRIMARY KEY AUTOINCREMENT, name TEXT UNIQUE NOT NULL "
    "COLLATE NOCASE, created INTEGER DEFAULT 0);"
    "CREATE TABLE IF NOT EXISTS playlist_items(playlist_id INTEGER NOT NULL, position INTEGER NOT NULL, "
    "path TEXT NOT NULL, PRIMARY KEY(playlist_id, position))";

constexpr const char* newerVersionText =
    "This library was made by a newer version of the player. Update the player to use it.";
constexpr const char* readOnlyText = "The library file is read-only.";

}  // namespace

LibraryDatabase::~LibraryDatabase()
{
    close();
}

bool LibraryDatabase::open(const std::filesystem::path& path, std::string& error)
{
    close();
    sqlite3* handle = nullptr;
    if (sqlite3_open_v2(pathToUtf8(path).c_str(), &handle, detail::libraryOpenFlags(), nullptr) != SQLITE_OK) {
        error = handle ? sqlite3_errmsg(handle) : "The library file could not be opened.";
        sqlite3_close(handle);
        return false;
    }
    connection = handle;
    detail::announceConnection(connection, true);
    sqlite3_busy_timeout(connection, detail::libraryBusyTimeout());
    if (userVersion() > knownSchemaVersion) {
        error = newerVersionText;
        close();
        return false;
    }
    // SQLite falls back to read-only by itself for a write-protected file; every write would
    // then fail unseen.
    if (sqlite3_db_readonly(connection, "main") == 1) {
        error = readOnlyText;
        close();
        return false;
    }
    char* message = nullptr;
    if (sqlite3_exec(connection, createSchema, nullptr, nullptr, &message) != SQLITE_OK) {
        error = message ? message : "SQLite error";
        sqlite3_free(message);
        close();
        return false;
    }
    runSql("ALTER TABLE items ADD COLUMN favorite INTEGER DEFAULT 0");
    if (userVersion() < knownSchemaVersion)
        runSql("PRAGMA user_version = 1");
    return true;
}

void LibraryDatabase::close()
{
    if (!connection)
        return;
    detail::announceConnection(connection, false);
    sqlite3_close(connection);
    connection = nullptr;
}

int LibraryDatabase::userVersion()
{
    detail::Statement statement(connection, "PRAGMA user_version");
    return statement.step() == SQLITE_ROW ? statement.int32At(0) : 0;
}

bool LibraryDatabase::runSql(const char* sql)
{
    detail::Statement statement(connection, sql);
    return statement.run();
}

}  // namespace CorvelaneVideo
