/*
 * Opens, checks and closes the one SQLite connection that the class's other methods work through.
 * Opening is a chain of gates: the schema version, the write protection and the quick check must
 * all pass before the schema is touched. A failure after the connection is stored goes through
 * openFailed, so a false result leaves the object closed. A read-only file leaves the chain before
 * the steps that write.
 */
#include "library/database/LibraryDatabase.h"

#include "library/database/LibraryMessages.h"
#include "library/database/LibraryText.h"
#include "library/database/detail/LibrarySeamState.h"
#include "library/database/detail/Statement.h"

#include <sqlite3.h>

namespace CorvelaneVideo {

namespace {

// The highest user_version that open accepts: a file at 2 is refused, a file at 0 is raised to 1.
constexpr int knownSchemaVersion = 1;

// Runs at every open, so each statement must do nothing where its table exists. A column added
// here does not reach an existing table; favorite is therefore added by the ALTER in open.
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

constexpr int readWriteFlags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX;
constexpr int readOnlyFlags = SQLITE_OPEN_READONLY | SQLITE_OPEN_FULLMUTEX;

// The user's sentence for the connection's last error: SQLite's own text only where no sentence
// of the library names the cause.
std::string failureText(sqlite3* connection, const std::filesystem::path& path)
{
    // The low byte is the primary result code: the extended code 267 (SQLITE_CORRUPT_VTAB) gives
    // 11, SQLITE_CORRUPT.
    const int code = sqlite3_errcode(connection) & 0xFF;
    if (code == SQLITE_NOTADB || code == SQLITE_CORRUPT)
        return kLibraryDamagedText;
    if (libraryFileIsWriteProtected(path))
        return kLibraryReadOnlyText;
    return kLibraryNotOpenedPrefix + std::string(sqlite3_errmsg(connection));
}

}  // namespace

LibraryDatabase::~LibraryDatabase()
{
    close();
}

bool LibraryDatabase::open(const std::filesystem::path& path, std::string& error)
{
    close();
    // A write-protected file is only read, also by a user the file system would let write.
    const bool writeProtected = libraryFileIsWriteProtected(path);
    sqlite3* handle = nullptr;
    if (sqlite3_open_v2(pathToUtf8(path).c_str(), &handle, writeProtected ? readOnlyFlags : readWriteFlags,
                        nullptr) != SQLITE_OK) {
        // SQLite hands back a handle even for most failed opens. Its error text has to be read
        // before the close, and the close is still needed to free it; only a null handle has no
        // text to give.
        error = handle ? failureText(handle, path) : kLibraryNotOpenedText;
        sqlite3_close(handle);
        return false;
    }
    connection = handle;
    detail::announceConnection(connection, true);
    sqlite3_busy_timeout(connection, detail::libraryBusyTimeout());
    const std::optional<int> version = readUserVersion();
    if (!version)
        return openFailed(error, failureText(connection, path));
    if (*version > knownSchemaVersion)
        return openFailed(error, kLibraryNewerText);
    // SQLite keeps from writing a file the file system lets it write only when the file's header
    // asks so: not a file this player wrote.
    if (isReadOnly() && !writeProtected)
        return openFailed(error, kLibraryDamagedText);
    // Damage in a table shows only when its pages are read: found now, nothing is shown of it
    // and nothing written to it.
    if (!passesQuickCheck())
        return openFailed(error, kLibraryDamagedText);
    // The schema is several statements in one text, and sqlite3_exec runs them all. On a read-only
    // file with every table present nothing is written; a missing table makes the open fail.
    if (sqlite3_exec(connection, createSchema, nullptr, nullptr, nullptr) != SQLITE_OK)
        return openFailed(error, failureText(connection, path));
    if (isReadOnly())
        return true;
    // The result is ignored because the ALTER fails whenever the column is already there, which is
    // the usual case after the first open.
    runSql("ALTER TABLE items ADD COLUMN favorite INTEGER DEFAULT 0");
    if (userVersion() < knownSchemaVersion)
        runSql("PRAGMA user_version = 1");
    return true;
}

// TEXT is passed ready-made because failureText reads the connection's last error, which is gone
// after close.
bool LibraryDatabase::openFailed(std::string& error, std::string text)
{
    error = std::move(text);
    close();
    return false;
}

void LibraryDatabase::close()
{
    if (!connection)
        return;
    // Announced while the handle is still valid, and paired with the announcement in open.
    detail::announceConnection(connection, false);
    sqlite3_close(connection);
    connection = nullptr;
}

bool LibraryDatabase::isReadOnly() const
{
    return connection && sqlite3_db_readonly(connection, "main") == 1;
}

int LibraryDatabase::userVersion()
{
    return readUserVersion().value_or(0);
}

std::optional<int> LibraryDatabase::readUserVersion()
{
    detail::Statement statement(connection, "PRAGMA user_version");
    const int version = statement.nextRow() ? statement.int32At(0) : 0;
    if (statement.failed())
        return std::nullopt;
    return version;
}

bool LibraryDatabase::passesQuickCheck()
{
    detail::Statement statement(connection, "PRAGMA quick_check");
    int rows = 0;
    bool ok = false;
    // A sound file gives the single row "ok". A second row makes the count 2 and turns the result
    // false, and no row at all leaves it false.
    while (statement.nextRow())
        ok = ++rows == 1 && statement.textAt(0) == "ok";
    return ok && !statement.failed();
}

bool LibraryDatabase::runSql(const char* sql)
{
    detail::Statement statement(connection, sql);
    return statement.run();
}

}  // namespace CorvelaneVideo
