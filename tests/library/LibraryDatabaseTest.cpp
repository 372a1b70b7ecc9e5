// The library database on a real file: schema and version, hostile texts, folder prefixes,
// upserts, flags, queries and removing a file everywhere.
#include "tests/library/LibraryTestKit.h"

#include "library/database/LibraryPath.h"
#include "library/database/LibraryText.h"
#include "library/database/TestSeam.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace {

using namespace CorvelaneVideo;
using CorvelaneTest::itemAt;
using CorvelaneTest::LibraryTest;
using CorvelaneTest::presentItem;

using LibraryDatabaseTest = LibraryTest;

// Keeps the order of the items, because the sorting tests compare whole lists.
std::vector<std::string> pathsOf(const std::vector<LibraryItem>& items)
{
    std::vector<std::string> paths;
    for (const LibraryItem& item : items)
        paths.push_back(item.path);
    return paths;
}

TEST_F(LibraryDatabaseTest, ANewFileGetsTheSchemaAndVersionOneAndReopensUnchanged)
{
    openLibrary(db);
    EXPECT_EQ(db.userVersion(), 1);
    // Closed before the raw connection looks at the file, so that the checks see what is stored in
    // it.
    db.close();
    EXPECT_EQ(rawInteger("SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name IN "
                         "('folders', 'items', 'playlists', 'playlist_items')"),
              4);
    EXPECT_EQ(rawInteger("SELECT count(*) FROM pragma_table_info('items') WHERE name = 'favorite'"), 1);
    // SQLite keeps no SQL text for the indexes it makes itself for unique columns. Counting those
    // that have one therefore shows that the schema creates no index of its own.
    EXPECT_EQ(rawInteger("SELECT count(*) FROM sqlite_master WHERE type = 'index' AND sql IS NOT NULL"), 0);
    openLibrary(db);
    EXPECT_EQ(db.userVersion(), 1);
    EXPECT_TRUE(db.upsertItem(itemAt("/v/a.mkv")));
    EXPECT_TRUE(db.itemByPath("/v/a.mkv").has_value());
}

TEST_F(LibraryDatabaseTest, ANewerLibraryIsRefusedAndLeftByteIdentical)
{
    // The items table has a foreign shape as well. The refusal has to come from the version,
    // before anything is read from the table or adapted in it.
    rawExec("CREATE TABLE items(x); PRAGMA user_version = 2");
    closeRawConnection();
    const std::vector<std::uint8_t> before = CorvelaneTest::readBytes(dbPath());
    std::string error;
    EXPECT_FALSE(db.open(dbPath(), error));
    EXPECT_EQ(error, "This library was made by a newer version of the player. Update the player to use it.");
    EXPECT_FALSE(db.isOpen());
    EXPECT_EQ(CorvelaneTest::readBytes(dbPath()), before);
    // After the refusal the object behaves as closed: changes return false and queries are empty.
    EXPECT_FALSE(db.upsertItem(itemAt("/v/a.mkv")));
    EXPECT_TRUE(db.queryItems("", 0, 0).empty());
}

TEST_F(LibraryDatabaseTest, AFileThatIsNoDatabaseIsRefusedAndLeftAsItWas)
{
    CorvelaneTest::writeText(dbPath(), std::string(4096, 'x'));
    std::string error;
    EXPECT_FALSE(db.open(dbPath(), error));
    EXPECT_EQ(error, "The library file is damaged. It was left as it is.");
    EXPECT_FALSE(db.isOpen());
    EXPECT_EQ(CorvelaneTest::readBytes(dbPath()), std::vector<std::uint8_t>(4096, 'x'));
    // An empty file is different from a damaged one: SQLite takes it as a new database, so the
    // library opens and can set up its schema.
    CorvelaneTest::writeText(dbPath(), "");
    EXPECT_TRUE(db.open(dbPath(), error)) << error;
}

TEST_F(LibraryDatabaseTest, AFileThatCannotBeOpenedGivesSqlitesText)
{
    std::string error;
    // The folder "missing" does not exist, so SQLite cannot create the file in it. The text is
    // SQLite's own, so only its presence is checked.
    EXPECT_FALSE(db.open(dir / "missing" / "library.db", error));
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(db.isOpen());
    EXPECT_FALSE(db.addFolder("/v"));
    // A failed creation is reported as 0, which therefore cannot be the id of a playlist.
    EXPECT_EQ(db.createPlaylist("x"), 0);
    EXPECT_FALSE(db.replacePlaylistEntries(1, {"/a"}));
}

TEST_F(LibraryDatabaseTest, HostileTextsRoundTripThroughEveryLookup)
{
    openLibrary(db);
    // Quotes that would end an SQL string, the LIKE wildcards % and _, and characters outside the
    // basic plane, which take four bytes in UTF-8.
    const std::vector<std::string> names = {"'; DROP TABLE items;--.mkv", "100%.mkv", "a_b.mkv", "\"quoted\" 'x'.mkv",
                                            "emoji 😀 𝄞.mkv", "%_%.mkv"};
    const std::string folder = "/v/'; DROP TABLE items;--/50% _off_";
    for (const std::string& name : names) {
        LibraryItem item = itemAt(folder + "/" + name);
        item.title = name;
        item.vcodec = "h264'--";
        ASSERT_TRUE(db.upsertItem(item)) << name;
    }
    for (const std::string& name : names) {
        const std::optional<LibraryItem> found = db.itemByPath(folder + "/" + name);
        ASSERT_TRUE(found.has_value()) << name;
        EXPECT_EQ(found->title, name);
        EXPECT_EQ(found->vcodec, "h264'--");
    }
    EXPECT_EQ(db.itemsUnderFolder(folder).size(), names.size());
    // Read as a LIKE pattern, "50%" would match the folder "50% _off_". Taken literally, it stops
    // in the middle of a folder name and must find nothing.
    EXPECT_TRUE(db.itemsUnderFolder("/v/'; DROP TABLE items;--/50%").empty());
    EXPECT_TRUE(db.itemsUnderFolder("/v/'; DROP TABLE items;--/5_% __off_").empty());
    // Two titles hold a "%" and two a "_", with "%_%.mkv" in both groups. As wildcards they would
    // match all six. The folder name holds both characters too, so the counts also show that the
    // search looks at titles and not at paths.
    EXPECT_EQ(db.queryItems("%", 0, 0).size(), 2u);
    EXPECT_EQ(db.queryItems("_", 0, 0).size(), 2u);
    EXPECT_EQ(db.queryItems("😀", 0, 0).size(), 1u);
    EXPECT_TRUE(db.addFolder(folder));
    ASSERT_EQ(db.folders().size(), 1u);
    EXPECT_EQ(db.folders()[0], std::filesystem::path(folder));
}

TEST_F(LibraryDatabaseTest, FolderPrefixesEndAtASeparator)
{
    openLibrary(db);
    // "/videos" and "/vid_o" are near misses for "/video": the first matches if the separator is
    // forgotten, the second is a trap for wildcards.
    for (const char* path : {"/video/x.mkv", "/video/sub/y.mkv", "/videos/z.mkv", "/vid_o/w.mkv", "/x.mkv"})
        ASSERT_TRUE(db.upsertItem(itemAt(path)));
    EXPECT_EQ(pathsOf(db.itemsUnderFolder("/video")), (std::vector<std::string>{"/video/x.mkv", "/video/sub/y.mkv"}));
    // A separator at the end of the argument makes no difference.
    EXPECT_EQ(pathsOf(db.itemsUnderFolder("/video/")), pathsOf(db.itemsUnderFolder("/video")));
    // With "_" as a wildcard, "/video/x.mkv" would be found here as well.
    EXPECT_EQ(pathsOf(db.itemsUnderFolder("/vid_o")), (std::vector<std::string>{"/vid_o/w.mkv"}));
    // The root already ends in its separator. Adding another would ask for paths that begin with
    // "//" and find none.
    EXPECT_EQ(db.itemsUnderFolder("/").size(), 5u);
}

// The same prefix rule on Windows paths, as stored by a Windows library: "D:\Vid_o" never
// matches "D:\Video\x" (no LIKE wildcards), and the root keeps its one separator.
TEST_F(LibraryDatabaseTest, WindowsStylePrefixesMatchOnlyWholeFolders)
{
    // Opened and closed once just to create the tables that the raw insert needs.
    openLibrary(db);
    db.close();
    rawExec("INSERT INTO items(path, title) VALUES('D:\\Video\\x.mkv', 'x'), ('D:\\Video\\sub\\y.mkv', 'y'), "
            "('D:\\Videos\\z.mkv', 'z')");
    struct Case {
        const char* prefix;
        std::int64_t count;
    };
    // Each prefix carries its final separator, which is why "D:\Video\" counts two rows and leaves
    // out the one in "D:\Videos\".
    for (const Case& c : {Case{"D:\\Video\\", 2}, Case{"D:\\Vid_o\\", 0}, Case{"D:\\Vid%\\", 0}, Case{"D:\\", 3},
                          Case{"D:\\Videos\\", 1}}) {
        sqlite3_stmt* statement = nullptr;
        // Runs on the raw connection, so the Windows paths are compared exactly as they were
        // written. The start of the path is cut to the length of the prefix and compared for
        // equality, so no character in it acts as a wildcard.
        ASSERT_EQ(sqlite3_prepare_v2(rawConnection(),
                                     "SELECT count(*) FROM items WHERE substr(path, 1, length(?1)) = ?1", -1,
                                     &statement, nullptr),
                  SQLITE_OK);
        sqlite3_bind_text(statement, 1, c.prefix, -1, SQLITE_TRANSIENT);
        ASSERT_EQ(sqlite3_step(statement), SQLITE_ROW);
        EXPECT_EQ(sqlite3_column_int64(statement, 0), c.count) << c.prefix;
        sqlite3_finalize(statement);
    }
}

TEST_F(LibraryDatabaseTest, LookupsNormaliseThePathButKeepLetterCase)
{
    openLibrary(db);
    ASSERT_TRUE(db.upsertItem(itemAt("/films/b.mkv")));
    // The folder "a" does not exist; "a/.." is resolved on the text of the path alone.
    EXPECT_TRUE(db.itemByPath("/films/./a/../b.mkv").has_value());
    EXPECT_TRUE(db.itemByPath("//films//b.mkv").has_value());
    // "/Films" and "/films" can be two folders on this system, so letter case has to count.
    EXPECT_FALSE(db.itemByPath("/Films/b.mkv").has_value());
}

TEST_F(LibraryDatabaseTest, AnUpsertKeepsHistoryAndClearsTheThumbnailOnlyWhenTheFileChanged)
{
    openLibrary(db);
    LibraryItem item = itemAt("/v/a.mkv", 100, 7);
    // A time that is not zero is stored as given. The later value 99 must not replace it, because
    // the row exists by then.
    item.added = 12345;
    ASSERT_TRUE(db.upsertItem(item));
    ASSERT_TRUE(db.setFavorite("/v/a.mkv", true));
    ASSERT_TRUE(db.setHasThumb("/v/a.mkv", true));
    ASSERT_TRUE(db.savePlayState("/v/a.mkv", 42.0, 100.0));
    ASSERT_TRUE(db.saveStreamChoice("/v/a.mkv", 2, 3));
    // Written directly into the table, to give the upserts below a play count that they have to
    // leave alone.
    rawExec("UPDATE items SET play_count = 4");
    const LibraryItem before = presentItem(db.itemByPath("/v/a.mkv"), "/v/a.mkv");
    EXPECT_EQ(before.added, 12345);

    // Only the title and the added time differ, so the file counts as unchanged: the title is
    // taken over and the thumbnail flag stays.
    item.title = "new title";
    item.added = 99;
    ASSERT_TRUE(db.upsertItem(item));
    LibraryItem same = presentItem(db.itemByPath("/v/a.mkv"), "/v/a.mkv");
    EXPECT_TRUE(same.has_thumb);
    EXPECT_EQ(same.title, "new title");

    // A new size alone marks the file as changed and clears the flag.
    item.size = 101;
    ASSERT_TRUE(db.upsertItem(item));
    const LibraryItem changed = presentItem(db.itemByPath("/v/a.mkv"), "/v/a.mkv");
    EXPECT_FALSE(changed.has_thumb);
    // Both records are checked, since the play history, the favourite mark and the stream choice
    // have to survive an upsert whether or not the file changed.
    for (const LibraryItem& after : {same, changed}) {
        EXPECT_EQ(after.id, before.id);
        EXPECT_EQ(after.added, 12345);
        EXPECT_TRUE(after.favorite);
        EXPECT_EQ(after.play_count, 4);
        EXPECT_EQ(after.last_position, 42.0);
        EXPECT_EQ(after.last_played, before.last_played);
        EXPECT_EQ(after.audio_stream, 2);
        EXPECT_EQ(after.subtitle_track, 3);
    }
    item.mtime = 8;
    // The size change cleared the flag, so it is set again. Without that, the last check would
    // hold even if a new write time were ignored.
    ASSERT_TRUE(db.setHasThumb("/v/a.mkv", true));
    ASSERT_TRUE(db.upsertItem(item));
    EXPECT_FALSE(db.itemByPath("/v/a.mkv")->has_thumb);
}

TEST_F(LibraryDatabaseTest, ANewItemGetsTheCurrentTimeWhenAddedIsZeroAndDefaults)
{
    openLibrary(db);
    // Read before the insert and cut to whole seconds, so the stored time cannot be lower. The 60
    // seconds above it allow for a slow machine.
    const std::int64_t now = std::chrono::duration_cast<std::chrono::seconds>(
                                 std::chrono::system_clock::now().time_since_epoch())
                                 .count();
    ASSERT_TRUE(db.upsertItem(itemAt("/v/a.mkv")));
    const LibraryItem item = presentItem(db.itemByPath("/v/a.mkv"), "/v/a.mkv");
    EXPECT_GE(item.added, now);
    EXPECT_LE(item.added, now + 60);
    // The defaults in the table have to agree with those of a fresh LibraryItem, checked at the
    // end, so that a new row and a new record mean the same.
    EXPECT_EQ(item.audio_stream, -1);
    EXPECT_EQ(item.subtitle_track, -2);
    EXPECT_FALSE(item.favorite);
    EXPECT_EQ(item.last_played, 0);
    LibraryItem defaults;
    EXPECT_EQ(defaults.audio_stream, -1);
    EXPECT_EQ(defaults.subtitle_track, -2);
}

TEST_F(LibraryDatabaseTest, FlagsReportWhatTheyChanged)
{
    openLibrary(db);
    // setFavorite returns false when no item has the path. setHasThumb and removeItem return true
    // in that case, so their result does not tell whether a row was there.
    EXPECT_FALSE(db.setFavorite("/v/none.mkv", true));
    EXPECT_TRUE(db.setHasThumb("/v/none.mkv", true));
    ASSERT_TRUE(db.upsertItem(itemAt("/v/a.mkv")));
    ASSERT_TRUE(db.upsertItem(itemAt("/v/b.mkv")));
    // The path goes through the same normalising as a lookup, so "/v/./a.mkv" reaches the item
    // "/v/a.mkv".
    EXPECT_TRUE(db.setFavorite("/v/./a.mkv", true));
    EXPECT_TRUE(db.setHasThumb("/v/a.mkv", true));
    EXPECT_TRUE(db.setHasThumb("/v/b.mkv", true));
    // Clears the flag of both items in one call, which the raw count confirms.
    EXPECT_TRUE(db.forgetThumbnails());
    EXPECT_EQ(rawInteger("SELECT count(*) FROM items WHERE has_thumb != 0"), 0);
    EXPECT_TRUE(db.removeItem("/v/none.mkv"));
    EXPECT_TRUE(db.removeItem("/v/b.mkv"));
    EXPECT_FALSE(db.itemByPath("/v/b.mkv").has_value());
}

// The values go straight into the row, so that negative and zero durations can be tried as well.
struct FilterCase {
    double duration;
    double position;
    bool inProgress;
};

class InProgressFilter : public LibraryTest, public ::testing::WithParamInterface<FilterCase> {};

TEST_P(InProgressFilter, KeepsOnlyStartedUnfinishedItems)
{
    openLibrary(db);
    ASSERT_TRUE(db.upsertItem(itemAt("/v/a.mkv")));
    // Has no WHERE clause, because the library holds a single item.
    rawExec("UPDATE items SET duration = " + std::to_string(GetParam().duration) +
            ", last_position = " + std::to_string(GetParam().position));
    EXPECT_EQ(db.queryItems("", 0, 1).size(), GetParam().inProgress ? 1u : 0u);
    // The rule exists twice, as filter 1 of queryItems and as isInProgress, and the two have to
    // agree on each case.
    EXPECT_EQ(isInProgress(GetParam().duration, GetParam().position), GetParam().inProgress);
}

INSTANTIATE_TEST_SUITE_P(Queries, InProgressFilter,
                         ::testing::Values(FilterCase{100, 5.5, true}, FilterCase{100, 5, false},
                                           FilterCase{100, 95, false}, FilterCase{100, 94.9, true},
                                           FilterCase{0, 50, false}, FilterCase{-1, 50, false}));

TEST_F(LibraryDatabaseTest, QueriesFilterSearchAndSortStably)
{
    openLibrary(db);
    const std::vector<std::pair<const char*, const char*>> rows = {
        {"/v/1.mkv", "Banana"}, {"/v/2.mkv", "apple"}, {"/v/3.mkv", "abcd"}, {"/v/4.mkv", "abc"},
        {"/v/5.mkv", "Same"},   {"/v/6.mkv", "same"},  {"/v/7.mkv", "L'été indien"}};
    for (const auto& [path, title] : rows) {
        LibraryItem item = itemAt(path);
        item.title = title;
        ASSERT_TRUE(db.upsertItem(item));
    }
    // The ids run from 1 to 7 in the order of the rows, so added becomes 1, 2, 0, 1, 2, 0, 1 and
    // leaves ties in each group. Only items 6 and 7 have been played, and item 1 is the shortest
    // but the largest.
    rawExec("UPDATE items SET added = id % 3, last_played = CASE WHEN id > 5 THEN id ELSE 0 END, "
            "duration = id * 10, size = 100 - id");
    ASSERT_TRUE(db.setFavorite("/v/3.mkv", true));

    auto titles = [](const std::vector<LibraryItem>& items) {
        std::vector<std::string> out;
        for (const LibraryItem& item : items)
            out.push_back(item.title);
        return out;
    };
    // Titles sort without regard to letter case, so "Banana" follows "apple". "Same" and "same"
    // are equal then and keep the order of their rows.
    EXPECT_EQ(titles(db.queryItems("", 0, 0)), (std::vector<std::string>{"abc", "abcd", "apple", "Banana",
                                                                         "L'été indien", "Same", "same"}));
    // Newest first: items 2 and 5 have 2, items 1, 4 and 7 have 1, and items 3 and 6 have 0.
    // Within each group the row order stays.
    EXPECT_EQ(pathsOf(db.queryItems("", 1, 0)),
              (std::vector<std::string>{"/v/2.mkv", "/v/5.mkv", "/v/1.mkv", "/v/4.mkv", "/v/7.mkv", "/v/3.mkv",
                                        "/v/6.mkv"}));
    // Filter 2 keeps the played items and sort 2 puts the latest first, which gives 7 before 6.
    EXPECT_EQ(pathsOf(db.queryItems("", 2, 2)), (std::vector<std::string>{"/v/7.mkv", "/v/6.mkv"}));
    EXPECT_EQ(pathsOf(db.queryItems("", 3, 3)), (std::vector<std::string>{"/v/3.mkv"}));
    EXPECT_EQ(pathsOf(db.queryItems("", 4, 0)).front(), "/v/1.mkv");
    // Numbers outside the known range are accepted and mean no filter and no sorting.
    EXPECT_EQ(pathsOf(db.queryItems("", 99, 99)).front(), "/v/1.mkv");
    // The search folds letters beyond ASCII, which SQLite's built-in lower() leaves as they are.
    EXPECT_EQ(titles(db.queryItems("ÉTÉ", 0, 0)), (std::vector<std::string>{"L'été indien"}));
    EXPECT_EQ(titles(db.queryItems("AB", 0, 0)), (std::vector<std::string>{"abc", "abcd"}));
    EXPECT_EQ(titles(db.queryItems("sAmE", 0, 0)), (std::vector<std::string>{"Same", "same"}));
}

// Every sort against the stable sort of its key over the unsorted query, on titles that share long
// prefixes, differ only past sixteen bytes or in letter case, end in a lone lead byte or hold a
// NUL, and numbers with many ties.
TEST_F(LibraryDatabaseTest, EverySortIsTheStableSortOfItsKey)
{
    openLibrary(db);
    const std::vector<std::string> pieces = {"", "a", "A", "ab", "Ab", "abc", "B", "z", "Series S01E0",
                                             "Series S01E01 The", "É", "é", "Ж", "ж", "×", "ÿ", "\xC3",
                                             std::string("ab\0", 3), std::string("\0", 1), " ", "0", "10", "9"};
    // A fixed seed gives the same 800 rows on each run, so a failure can be repeated.
    std::uint32_t seed = 12345;
    const auto next = [&](std::uint32_t bound) {
        seed = seed * 1103515245u + 12345u;
        // The low bits of such a generator follow short cycles, so the lowest eight are dropped
        // before the remainder is taken.
        return (seed >> 8) % bound;
    };
    // One transaction around the 800 inserts; otherwise each would be a commit of its own and the
    // test would be slow.
    rawExec("BEGIN");
    for (int i = 0; i < 800; ++i) {
        std::string title;
        // Joins up to three pieces. With none the title is empty, and repeated picks give the long
        // shared prefixes and the equal titles that the sort has to cope with.
        for (std::uint32_t n = next(4); n > 0; --n)
            title += pieces[next(static_cast<std::uint32_t>(pieces.size()))];
        sqlite3_stmt* insert = nullptr;
        sqlite3_prepare_v2(rawConnection(),
                           "INSERT INTO items(path, title, size, added, last_played, duration, last_position, "
                           "favorite) VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)",
                           -1, &insert, nullptr);
        const std::string path = "/v/" + std::to_string(i) + ".mkv";
        sqlite3_bind_text(insert, 1, path.c_str(), -1, SQLITE_TRANSIENT);
        // The length is passed because some titles hold a NUL; with -1 SQLite would stop at the
        // first one.
        sqlite3_bind_text(insert, 2, title.data(), static_cast<int>(title.size()), SQLITE_TRANSIENT);
        // Small ranges on purpose: five sizes for 800 rows leave many ties, and ties are what
        // reveal a sort that is not stable.
        sqlite3_bind_int64(insert, 3, next(5));
        sqlite3_bind_int64(insert, 4, next(7));
        sqlite3_bind_int64(insert, 5, next(3));
        // Durations are 0, 50, 100 or 150 and positions 0, 20 or 40, so the filter for items in
        // progress finds some rows and skips others.
        sqlite3_bind_double(insert, 6, next(4) * 50.0);
        sqlite3_bind_double(insert, 7, next(3) * 20.0);
        sqlite3_bind_int64(insert, 8, next(2));
        EXPECT_EQ(sqlite3_step(insert), SQLITE_DONE);
        sqlite3_finalize(insert);
    }
    rawExec("COMMIT");

    using Key = std::function<bool(const LibraryItem&, const LibraryItem&)>;
    // The place in this list is the sort number given to queryItems. Titles ascend after folding;
    // the four others compare with ">" and so run from high to low.
    const std::vector<Key> keys = {
        [](const LibraryItem& a, const LibraryItem& b) { return foldCase(a.title) < foldCase(b.title); },
        [](const LibraryItem& a, const LibraryItem& b) { return a.added > b.added; },
        [](const LibraryItem& a, const LibraryItem& b) { return a.last_played > b.last_played; },
        [](const LibraryItem& a, const LibraryItem& b) { return a.duration > b.duration; },
        [](const LibraryItem& a, const LibraryItem& b) { return a.size > b.size; },
    };
    for (const std::string search : {"", "a", "É", "s01"}) {
        for (int filter = 0; filter <= 3; ++filter) {
            // The number 99 is no known sort, so the rows come back in the order that ties have to
            // keep.
            const std::vector<LibraryItem> unsorted = db.queryItems(search, 99, filter);
            // Two empty lists would compare equal and prove nothing, so each search and filter has
            // to find something.
            ASSERT_FALSE(unsorted.empty()) << search << " " << filter;
            for (int sort = 0; sort < 5; ++sort) {
                std::vector<LibraryItem> expected = unsorted;
                std::stable_sort(expected.begin(), expected.end(), keys[static_cast<std::size_t>(sort)]);
                EXPECT_EQ(pathsOf(db.queryItems(search, sort, filter)), pathsOf(expected))
                    << "sort " << sort << ", filter " << filter << ", search " << search;
            }
        }
    }
}

// Letter case is this system's: here /v/FILM.mkv is another file, which stays in its playlist.
TEST_F(LibraryDatabaseTest, RemovingAFileEverywhereTakesThePlaylistEntriesOfThatFileOnly)
{
    openLibrary(db);
    ASSERT_TRUE(db.upsertItem(itemAt("/v/Film.mkv")));
    ASSERT_TRUE(db.upsertItem(itemAt("/v/FILM.mkv")));
    const std::int64_t with = db.createPlaylist("with");
    const std::int64_t without = db.createPlaylist("without");
    // The first list holds the file and its namesake in other letter case. The second holds only
    // "/v/film.mkv", which a comparison that ignores case would take out by mistake.
    ASSERT_TRUE(db.replacePlaylistEntries(with, {"/v/a.mkv", "/v/Film.mkv", "/v/FILM.mkv", "/v/b.mkv"}));
    ASSERT_TRUE(db.replacePlaylistEntries(without, {"/v/a.mkv", "/v/film.mkv"}));
    // Marks where the trace stands, so that the transactions of the setup are not counted below.
    const std::size_t before = tracedStatements().size();
    // Given in a form that is not normalised, which has to reach both the item and the playlist
    // entry stored as "/v/Film.mkv".
    EXPECT_TRUE(db.removePathEverywhere("/v/./Film.mkv"));
    EXPECT_FALSE(db.itemByPath("/v/Film.mkv").has_value());
    EXPECT_TRUE(db.itemByPath("/v/FILM.mkv").has_value());
    // The entries around the gap keep their order.
    EXPECT_EQ(db.playlistEntries(with), (std::vector<std::string>{"/v/a.mkv", "/v/FILM.mkv", "/v/b.mkv"}));
    EXPECT_EQ(db.playlistEntries(without), (std::vector<std::string>{"/v/a.mkv", "/v/film.mkv"}));
    const std::vector<std::string> traced = tracedStatements();
    // Counts the transactions begun by the one call above. A second BEGIN would mean that the
    // playlist without the file was written as well.
    EXPECT_EQ(std::count(traced.begin() + static_cast<std::ptrdiff_t>(before), traced.end(), std::string("BEGIN")), 1)
        << "only the playlist that held the file is rewritten";
}

}  // namespace
