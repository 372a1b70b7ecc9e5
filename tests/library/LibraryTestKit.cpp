/*
 * Watches the SQL and transactions of library connections during a test and judges them when it
 * ends. SetUp registers an observer that puts a statement trace on a connection as it opens, and
 * recordStatement gathers the texts in one process-wide Trace under its mutex. TearDown checks the
 * connections still open, closes the database, reopens the file through the raw connection, and
 * compares the gathered texts with librarySql(). A derived fixture has to run LibraryTest::SetUp()
 * before it opens a library, or that connection goes unobserved. The raw connection stays out of
 * the trace, so tests can stage data with SQL of their own.
 */
#include "tests/library/LibraryTestKit.h"

#include "library/database/LibraryPath.h"
#include "library/database/TestSeam.h"
#include "library/scan/TestSeam.h"
#include "platform/files/TestSeam.h"

namespace CorvelaneTest {

using namespace CorvelaneVideo;

namespace {

// The statements the library is allowed to run: its own texts and nothing made from data.
const std::set<std::string>& librarySql()
{
    static const std::string columns =
        "id, path, title, size, mtime, added, last_played, duration, width, height, vcodec, last_position, "
        "play_count, audio_stream, subtitle_track, has_thumb, favorite";
    // Lookup is by exact text, so spacing and letter case count, and a query changed in the
    // library must be changed here too. The trace delivers SQL with its placeholders unexpanded,
    // so one entry with ?1 covers any bound value, while a value pasted into the text would match
    // nothing.
    static const std::set<std::string> statements = {
        "CREATE TABLE IF NOT EXISTS folders(path TEXT PRIMARY KEY)",
        "CREATE TABLE IF NOT EXISTS items( id INTEGER PRIMARY KEY AUTOINCREMENT, path TEXT UNIQUE NOT NULL, "
        "title TEXT, size INTEGER DEFAULT 0, mtime INTEGER DEFAULT 0, added INTEGER DEFAULT 0, "
        "last_played INTEGER DEFAULT 0, duration REAL DEFAULT 0, width INTEGER DEFAULT 0, height INTEGER "
        "DEFAULT 0, vcodec TEXT DEFAULT '', last_position REAL DEFAULT 0, play_count INTEGER DEFAULT 0, "
        "audio_stream INTEGER DEFAULT -1, subtitle_track INTEGER DEFAULT -2, has_thumb INTEGER DEFAULT 0)",
        "CREATE TABLE IF NOT EXISTS playlists(id INTEGER PRIMARY KEY AUTOINCREMENT, name TEXT UNIQUE NOT NULL "
        "COLLATE NOCASE, created INTEGER DEFAULT 0)",
        "CREATE TABLE IF NOT EXISTS playlist_items(playlist_id INTEGER NOT NULL, position INTEGER NOT NULL, "
        "path TEXT NOT NULL, PRIMARY KEY(playlist_id, position))",
        "ALTER TABLE items ADD COLUMN favorite INTEGER DEFAULT 0",
        "PRAGMA user_version",
        "PRAGMA user_version = 1",
        "PRAGMA quick_check",
        "INSERT OR IGNORE INTO folders(path) VALUES(?1)",
        "SELECT path FROM folders ORDER BY path",
        "SELECT " + columns + " FROM items WHERE path = ?1",
        "SELECT " + columns + " FROM items WHERE substr(path, 1, length(?1)) = ?1",
        "SELECT " + columns + " FROM items",
        "INSERT INTO items(path, title, size, mtime, added, duration, width, height, vcodec) "
        "VALUES(?1,?2,?3,?4,?5,?6,?7,?8,?9) ON CONFLICT(path) DO UPDATE SET title=?2, "
        "has_thumb=CASE WHEN size != ?3 OR mtime != ?4 THEN 0 ELSE has_thumb END, size=?3, mtime=?4, "
        "duration=?6, width=?7, height=?8, vcodec=?9",
        "DELETE FROM items WHERE path = ?1",
        "UPDATE items SET favorite = ?2 WHERE path = ?1",
        "UPDATE items SET has_thumb = ?2 WHERE path = ?1",
        "UPDATE items SET has_thumb = 0",
        "INSERT INTO playlists(name, created) VALUES(?1, ?2)",
        "UPDATE playlists SET name = ?2 WHERE id = ?1",
        "SELECT id FROM playlists WHERE name = ?1",
        "DELETE FROM playlist_items WHERE playlist_id = ?1",
        "DELETE FROM playlists WHERE id = ?1",
        "SELECT p.id, p.name, p.created, (SELECT COUNT(*) FROM playlist_items i WHERE i.playlist_id = p.id) "
        "FROM playlists p ORDER BY p.id",
        "SELECT path FROM playlist_items WHERE playlist_id = ?1 ORDER BY position",
        "SELECT i.duration, i.has_thumb, i.path FROM playlist_items e JOIN items i ON i.path = e.path WHERE "
        "e.playlist_id = ?1 ORDER BY e.position",
        "BEGIN",
        "BEGIN IMMEDIATE",
        "INSERT INTO playlist_items(playlist_id, position, path) VALUES(?1, ?2, ?3)",
        "COMMIT",
        "ROLLBACK",
        "UPDATE items SET last_position = ?2, last_played = ?3, play_count = play_count + ?4 WHERE path = ?1",
        "UPDATE items SET audio_stream = ?2, subtitle_track = ?3 WHERE path = ?1",
    };
    return statements;
}

struct Trace {
    std::mutex mutex;
    std::vector<std::string> statements;
    std::set<sqlite3*> connections;
};

Trace& trace()
{
    // Outlives the single test, which is why SetUp has to empty it. Initialisation of a local
    // static is thread-safe, so the first call may come from any thread.
    static Trace instance;
    return instance;
}

int recordStatement(unsigned, void*, void*, void* text)
{
    // Copied at once, because SQLite owns the text and it need not outlive the callback. A
    // trailing semicolon is dropped so that "COMMIT;" matches the entry "COMMIT".
    std::string sql = static_cast<const char*>(text);
    // One statement of a multi-statement exec is traced with the ";" that ends it.
    if (!sql.empty() && sql.back() == ';')
        sql.pop_back();
    // Trigger programs are announced as comments; they are the test's own, not the library's.
    if (sql.rfind("--", 0) == 0)
        return 0;
    std::lock_guard lock(trace().mutex);
    trace().statements.push_back(sql);
    return 0;
}

}  // namespace

void LibraryTest::SetUp()
{
    seam::resetLibrarySeam();
    seam::resetScanSeam();
    platform::seam::resetFileSeam();
    {
        std::lock_guard lock(trace().mutex);
        trace().statements.clear();
        trace().connections.clear();
    }
    seam::observeConnections([](sqlite3* connection, bool opened) {
        // The trace starts here, so only statements run after the opening notice are collected.
        if (opened)
            sqlite3_trace_v2(connection, SQLITE_TRACE_STMT, recordStatement, nullptr);
        std::lock_guard lock(trace().mutex);
        // Every connection the library closes, and every one still open at the end, must be
        // out of any transaction.
        if (!opened) {
            // The closing notice has to come while the handle is still valid, since it is queried
            // here. Asking for the autocommit state runs no SQL, so recordStatement is not entered
            // while this thread already holds the mutex.
            EXPECT_EQ(sqlite3_get_autocommit(connection), 1) << "a library connection closed inside a transaction";
            trace().connections.erase(connection);
        } else {
            trace().connections.insert(connection);
        }
    });
}

void LibraryTest::TearDown()
{
    {
        // This lock must be released before db.close(): closing notifies the observer, which takes
        // the same non-recursive mutex and would deadlock.
        std::lock_guard lock(trace().mutex);
        for (sqlite3* connection : trace().connections)
            EXPECT_EQ(sqlite3_get_autocommit(connection), 1) << "a library connection is inside a transaction";
    }
    db.close();
    // A connection the test left open is closed and its pointer cleared, so that the integrity
    // query below gets a new one.
    if (raw) {
        EXPECT_EQ(sqlite3_get_autocommit(raw), 1) << "the test's own connection left a transaction open";
        sqlite3_close(raw);
        raw = nullptr;
    }
    std::error_code error;
    // The raw connection creates a missing file, so without this test a case that never made a
    // library would get an empty one. A healthy file yields the single row 'ok', which the query
    // filters out, leaving a count of 0.
    if (std::filesystem::exists(dbPath(), error)) {
        // Opening the file afresh also rolls back any transaction a library connection left in
        // its journal: what stays must be whole.
        EXPECT_EQ(rawInteger("SELECT count(*) FROM pragma_integrity_check WHERE integrity_check != 'ok'"), 0);
        closeRawConnection();
    }
    // Runs after db.close(), so statements issued while closing are judged as well.
    for (const std::string& sql : tracedStatements())
        EXPECT_TRUE(librarySql().count(sql)) << "the library ran SQL of its own making: " << sql;
    seam::resetLibrarySeam();
    seam::resetScanSeam();
    platform::seam::resetFileSeam();
}

void LibraryTest::openLibrary(LibraryDatabase& database)
{
    std::string error;
    // A failed ASSERT returns from this helper only; the calling test carries on unless it checks
    // for a fatal failure itself.
    ASSERT_TRUE(database.open(dbPath(), error)) << error;
}

sqlite3* LibraryTest::rawConnection()
{
    // Opened on first use and kept until closed. The busy timeout lets it wait up to 3 seconds for
    // a lock held by a library connection instead of failing at once.
    if (!raw) {
        sqlite3_open_v2(dbPath().c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
        sqlite3_busy_timeout(raw, 3000);
    }
    return raw;
}

void LibraryTest::closeRawConnection()
{
    // Closing a null handle is a harmless no-op in SQLite, so this may be called with nothing
    // open. Clearing the pointer makes the next rawConnection() open the file again.
    sqlite3_close(raw);
    raw = nullptr;
}

void LibraryTest::rawExec(const std::string& sql)
{
    char* message = nullptr;
    EXPECT_EQ(sqlite3_exec(rawConnection(), sql.c_str(), nullptr, nullptr, &message), SQLITE_OK)
        << (message ? message : "") << " in " << sql;
    // The error text is allocated by SQLite and must go back through its own free, which accepts
    // null after a success.
    sqlite3_free(message);
}

std::int64_t LibraryTest::rawInteger(const std::string& sql)
{
    sqlite3_stmt* statement = nullptr;
    // Stays -1 when the SQL does not prepare or yields no row, so a check that expects a count of
    // 0 also fails if the query could not run.
    std::int64_t value = -1;
    if (sqlite3_prepare_v2(rawConnection(), sql.c_str(), -1, &statement, nullptr) == SQLITE_OK &&
        sqlite3_step(statement) == SQLITE_ROW)
        value = sqlite3_column_int64(statement, 0);
    sqlite3_finalize(statement);
    return value;
}

std::vector<std::string> LibraryTest::tracedStatements()
{
    std::lock_guard lock(trace().mutex);
    return trace().statements;
}

LibraryItem itemAt(const std::string& path, std::int64_t size, std::int64_t mtime)
{
    LibraryItem item;
    item.path = path;
    item.title = "title of " + path;
    item.size = size;
    item.mtime = mtime;
    // With 100 seconds, a position in seconds is also its percentage of the duration.
    item.duration = 100.0;
    return item;
}

LibraryItem presentItem(const std::optional<LibraryItem>& item, const std::filesystem::path& path)
{
    if (item)
        return *item;
    ADD_FAILURE() << "the library holds no record for " << path;
    return LibraryItem{};
}

std::string libraryPathIn(const TempDir& dir, const std::string& name)
{
    return libraryPath(dir / name);
}

}  // namespace CorvelaneTest
