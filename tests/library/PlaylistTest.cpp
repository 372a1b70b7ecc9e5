// Playlists in the database: names, adding, moving and removing entries, rewrites that fail
// part-way and a COMMIT that a reader on another connection holds up.
#include "tests/library/LibraryTestKit.h"

#include "library/database/TestSeam.h"

#include <gtest/gtest.h>

namespace {

using namespace CorvelaneVideo;
using CorvelaneTest::LibraryTest;

using Playlists = LibraryTest;
using Entries = std::vector<std::string>;

// A refused name gives id 0 from createPlaylist and false from renamePlaylist. "films" and "Films"
// clash because they differ only in an ASCII letter's case, while "été" and "Été" differ in a
// letter outside ASCII and may stand side by side.
TEST_F(Playlists, NamesAreUniqueUpToAsciiLetterCaseOnly)
{
    openLibrary(db);
    const std::int64_t films = db.createPlaylist("films");
    EXPECT_GT(films, 0);
    EXPECT_EQ(db.createPlaylist("Films"), 0);
    EXPECT_EQ(db.createPlaylist(""), 0);
    EXPECT_GT(db.createPlaylist("été"), 0);
    EXPECT_GT(db.createPlaylist("Été"), 0);
    const std::int64_t other = db.createPlaylist("other");
    EXPECT_FALSE(db.renamePlaylist(other, "FILMS"));
    EXPECT_FALSE(db.renamePlaylist(other, ""));
    EXPECT_FALSE(db.renamePlaylist(9999, "x"));
    // A name that looks like SQL has to be stored as plain text: the table can still be read
    // below, and the name comes back unchanged.
    EXPECT_TRUE(db.renamePlaylist(other, "'; DROP TABLE playlists;--"));
    const std::vector<PlaylistInfo> lists = db.playlists();
    // The four are films, été, Été and the renamed one, so the refused creations left no row. In
    // byte order the quote would sort before every letter, so finding that name at index 3 shows
    // that the list isn't sorted by name.
    ASSERT_EQ(lists.size(), 4u);
    EXPECT_EQ(lists[0].id, films);
    EXPECT_EQ(lists[3].name, "'; DROP TABLE playlists;--");
    EXPECT_GT(lists[0].created, 0);
}

// How a page tells a name already taken from a write the library refused.
TEST_F(Playlists, TheIdOfANameIsFoundUpToAsciiLetterCaseOnly)
{
    openLibrary(db);
    const std::int64_t films = db.createPlaylist("Films");
    const std::int64_t summer = db.createPlaylist("été");
    EXPECT_EQ(db.playlistIdByName("films"), films);
    EXPECT_EQ(db.playlistIdByName("FILMS"), films);
    EXPECT_EQ(db.playlistIdByName("été"), summer);
    EXPECT_EQ(db.playlistIdByName("Été"), 0);
    // Part of a stored name is no match; the whole name has to agree.
    EXPECT_EQ(db.playlistIdByName("Film"), 0);
    EXPECT_EQ(db.playlistIdByName("'; DROP TABLE playlists;--"), 0);
    // A closed database gives the same 0 as a name that isn't there, so callers can't tell the two
    // apart by this value.
    db.close();
    EXPECT_EQ(db.playlistIdByName("films"), 0);
}

// Entries are compared exactly, unlike playlist names. With B already in the list, the second call
// drops B, the repeated A and the empty path, but keeps "a" beside "A", which leaves B, A, a.
TEST_F(Playlists, AddingSkipsDuplicatesAndEmptyPathsExactly)
{
    openLibrary(db);
    const std::int64_t id = db.createPlaylist("p");
    ASSERT_TRUE(db.addToPlaylist(id, {"B"}));
    ASSERT_TRUE(db.addToPlaylist(id, {"A", "B", "A", "", "a"}));
    EXPECT_EQ(db.playlistEntries(id), (Entries{"B", "A", "a"}));
    EXPECT_EQ(db.playlists()[0].count, 3);
    // Three distinct positions between 0 and 2 mean no gap and no double, so a skipped entry must
    // not use up a position.
    EXPECT_EQ(rawInteger("SELECT count(DISTINCT position) FROM playlist_items WHERE position BETWEEN 0 AND 2"), 3);
    EXPECT_TRUE(db.playlistEntries(9999).empty());
}

// The card's figures come from the entries that are library items by their exact path, each
// entry once in playlist order: a second entry of one file counts twice, another letter case not.
TEST_F(Playlists, ASummaryCountsTheEntriesThatAreItems)
{
    openLibrary(db);
    // A failed ASSERT inside the lambda leaves only the lambda, not the test, and it needs a
    // function that returns void.
    const auto item = [&](const std::string& path, double duration, bool thumb) {
        LibraryItem made = CorvelaneTest::itemAt(path);
        made.duration = duration;
        ASSERT_TRUE(db.upsertItem(made));
        ASSERT_TRUE(db.setHasThumb(path, thumb));
    };
    item("/v/a.mkv", 10.25, false);
    item("/v/b.mkv", 2.5, true);
    item("/v/c.mkv", 100, true);
    const std::int64_t id = db.createPlaylist("p");
    // The entries count in turn as a, nothing for x, c, a again, nothing for B because of its
    // case, and b: 10.25 + 100 + 10.25 + 2.5 = 123. Binary fractions hold these values exactly, so
    // the doubles can be compared with EXPECT_EQ.
    ASSERT_TRUE(db.replacePlaylistEntries(id, {"/v/a.mkv", "/v/x.mkv", "/v/c.mkv", "/v/a.mkv", "/v/B.mkv", "/v/b.mkv"}));
    const PlaylistSummary summary = db.playlistSummary(id);
    EXPECT_EQ(summary.duration, 10.25 + 100 + 10.25 + 2.5);
    // The picture comes from the first entry in playlist order that has a thumbnail: a stands
    // first but has none, and c comes before b.
    EXPECT_EQ(summary.pictureItem, std::optional<std::string>("/v/c.mkv"));

    EXPECT_EQ(db.playlistSummary(id + 1).duration, 0.0);
    EXPECT_FALSE(db.playlistSummary(id + 1).pictureItem.has_value());
    const std::int64_t outside = db.createPlaylist("outside");
    ASSERT_TRUE(db.replacePlaylistEntries(outside, {"/v/x.mkv", "/v/A.mkv"}));
    EXPECT_EQ(db.playlistSummary(outside).duration, 0.0);
    EXPECT_FALSE(db.playlistSummary(outside).pictureItem.has_value());
    EXPECT_TRUE(db.itemByKey("/v/b.mkv").has_value());
    EXPECT_FALSE(db.itemByKey("/v/./b.mkv").has_value()) << "a key is taken as it is given";
}

// An imported playlist is made in one transaction: under the first free name, with the entries
// as adding them would keep them; when every name is taken, or an entry is refused, nothing stays.
TEST_F(Playlists, AFilledPlaylistAppearsWholeOrNotAtAll)
{
    openLibrary(db);
    ASSERT_NE(db.createPlaylist("Mix"), 0);
    // The empty name is passed over and "MIX" clashes with "Mix", so "Mix (2)" is the first one
    // free. Of the entries, the empty path and the second A fall away.
    const LibraryDatabase::NewPlaylist made = db.createFilledPlaylist({"", "MIX", "Mix (2)"}, {"A", "", "B", "A", "a"});
    ASSERT_NE(made.id, 0);
    EXPECT_EQ(made.entries, (Entries{"A", "B", "a"}));
    EXPECT_EQ(db.playlistEntries(made.id), (Entries{"A", "B", "a"}));
    EXPECT_EQ(db.playlists().back().name, "Mix (2)");

    // The id is 0 for both kinds of failure; namesTaken tells a lack of free names from a write
    // that was refused.
    const LibraryDatabase::NewPlaylist taken = db.createFilledPlaylist({"mix", "mix (2)"}, {"C"});
    EXPECT_EQ(taken.id, 0);
    EXPECT_TRUE(taken.namesTaken);

    // Positions start at 0, so the trigger refuses the second entry, "y". The name was free, which
    // is why namesTaken must stay false.
    rawExec("CREATE TRIGGER second BEFORE INSERT ON playlist_items WHEN NEW.position = 1 "
            "BEGIN SELECT RAISE(ABORT, 'refused'); END");
    const LibraryDatabase::NewPlaylist refused = db.createFilledPlaylist({"Other"}, {"x", "y"});
    EXPECT_EQ(refused.id, 0);
    EXPECT_FALSE(refused.namesTaken);
    rawExec("DROP TRIGGER second");
    EXPECT_EQ(db.playlists().size(), 2u) << "no empty playlist is left behind";
    // These three are the entries of "Mix (2)"; "Mix" has none, and "x" must not remain.
    EXPECT_EQ(rawInteger("SELECT count(*) FROM playlist_items"), 3);
}

// One move within the list A, B, C. The target is the index the entry has afterwards: moving 0 to
// 2 takes A out, leaves B, C, and puts A behind them.
struct MoveCase {
    int from;
    int to;
    Entries result;  // empty: refused, nothing written
};

class PlaylistMoves : public LibraryTest, public ::testing::WithParamInterface<MoveCase> {};

TEST_P(PlaylistMoves, PlaceTheEntryAtItsNewIndex)
{
    openLibrary(db);
    const std::int64_t id = db.createPlaylist("p");
    ASSERT_TRUE(db.replacePlaylistEntries(id, {"A", "B", "C"}));
    const bool moved = db.movePlaylistEntry(id, GetParam().from, GetParam().to);
    // An empty result stands for a refusal, so the expected return value follows from it. Moving
    // an entry onto its own index, 1 to 1, counts as a success.
    EXPECT_EQ(moved, !GetParam().result.empty());
    EXPECT_EQ(db.playlistEntries(id), GetParam().result.empty() ? (Entries{"A", "B", "C"}) : GetParam().result);
}

// With three entries the highest target is 2, so 1 to 3 is refused like the negative indices.
INSTANTIATE_TEST_SUITE_P(Playlists, PlaylistMoves,
                         ::testing::Values(MoveCase{0, 2, {"B", "C", "A"}}, MoveCase{2, 0, {"C", "A", "B"}},
                                           MoveCase{1, 1, {"A", "B", "C"}}, MoveCase{1, 0, {"B", "A", "C"}},
                                           MoveCase{1, 3, {}}, MoveCase{-1, 0, {}}, MoveCase{0, -1, {}}));

TEST_F(Playlists, RemovingAnEntryChecksItsIndex)
{
    openLibrary(db);
    const std::int64_t id = db.createPlaylist("p");
    ASSERT_TRUE(db.replacePlaylistEntries(id, {"A", "B", "C"}));
    EXPECT_FALSE(db.removePlaylistEntry(id, -1));
    EXPECT_FALSE(db.removePlaylistEntry(id, 3));
    EXPECT_TRUE(db.removePlaylistEntry(id, 1));
    EXPECT_EQ(db.playlistEntries(id), (Entries{"A", "C"}));
    // C has moved up from position 2 to 1, which keeps the positions free of gaps after a removal.
    EXPECT_EQ(rawInteger("SELECT max(position) FROM playlist_items"), 1);
    EXPECT_TRUE(db.deletePlaylist(id));
    EXPECT_TRUE(db.playlists().empty());
    // Deleting a playlist must take its entries along, or their rows would stay behind without an
    // owner.
    EXPECT_EQ(rawInteger("SELECT count(*) FROM playlist_items"), 0);
}

// An insert that fails part-way (a trigger aborts the third) rolls the whole rewrite back.
TEST_F(Playlists, AFailedRewriteKeepsTheOldEntries)
{
    openLibrary(db);
    const std::int64_t id = db.createPlaylist("p");
    ASSERT_TRUE(db.replacePlaylistEntries(id, {"old1", "old2"}));
    rawExec("CREATE TRIGGER third BEFORE INSERT ON playlist_items WHEN NEW.position = 2 "
            "BEGIN SELECT RAISE(ABORT, 'refused'); END");
    EXPECT_FALSE(db.replacePlaylistEntries(id, {"n1", "n2", "n3", "n4"}));
    EXPECT_EQ(db.playlistEntries(id), (Entries{"old1", "old2"}));
    // The two old entries hold positions 0 and 1, so here "x" itself lands on position 2 and meets
    // the trigger.
    EXPECT_FALSE(db.addToPlaylist(id, {"x", "y"}));
    EXPECT_EQ(db.playlistEntries(id), (Entries{"old1", "old2"}));
    rawExec("DROP TRIGGER third");
}

// A reader on the other connection holds its lock across our COMMIT: the rewrite must fail
// and roll back, so that a later single write commits on its own and survives a reopen.
TEST_F(Playlists, ABusyCommitReturnsFalseAndALaterResumeWriteSurvives)
{
    // The reader's lock is released by this same thread, after the rewrite has returned, so
    // waiting can't help; the timeout bounds how long the rewrite tries.
    seam::setBusyTimeout(200);
    openLibrary(db);
    LibraryItem item = CorvelaneTest::itemAt("/v/a.mkv");
    ASSERT_TRUE(db.upsertItem(item));
    const std::int64_t id = db.createPlaylist("p");
    ASSERT_TRUE(db.replacePlaylistEntries(id, {"old"}));

    // A plain BEGIN takes no lock yet. The first step that returns a row takes the read lock, and
    // the open transaction keeps it until the COMMIT below.
    rawExec("BEGIN");
    sqlite3_stmt* reading = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(rawConnection(), "SELECT path FROM playlist_items", -1, &reading, nullptr),
              SQLITE_OK);
    ASSERT_EQ(sqlite3_step(reading), SQLITE_ROW);
    EXPECT_FALSE(db.replacePlaylistEntries(id, {"new1", "new2"}));
    sqlite3_finalize(reading);
    rawExec("COMMIT");

    // Had the failed COMMIT left its transaction open, this write would have joined it and been
    // lost when the connection closed. Reading both values after a reopen shows what really
    // reached the file.
    ASSERT_TRUE(db.savePlayState("/v/a.mkv", 42.0, 100.0));
    db.close();
    openLibrary(db);
    EXPECT_EQ(db.itemByPath("/v/a.mkv")->last_position, 42.0);
    EXPECT_EQ(db.playlistEntries(id), (Entries{"old"}));
}

// The library isn't opened here. Each call has to give its failure or empty value, and the empty
// trace shows that none got as far as running a statement.
TEST_F(Playlists, ClosedDatabaseRunsNothing)
{
    EXPECT_EQ(db.createPlaylist("p"), 0);
    EXPECT_FALSE(db.renamePlaylist(1, "p"));
    EXPECT_FALSE(db.deletePlaylist(1));
    EXPECT_TRUE(db.playlists().empty());
    EXPECT_FALSE(db.addToPlaylist(1, {"a"}));
    EXPECT_FALSE(db.removePlaylistEntry(1, 0));
    EXPECT_FALSE(db.movePlaylistEntry(1, 0, 0));
    EXPECT_TRUE(tracedStatements().empty());
}

}  // namespace
