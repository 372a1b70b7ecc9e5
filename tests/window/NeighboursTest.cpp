/*
 * Checks neighboursOf against one table, with the library and the disk both replaced by lists held
 * in memory. A row gives the open file, the play queue, the library's paths and the paths that
 * count as missing, then the previous and next file expected, an empty string standing for none.
 * The single test body hands the library and the disk to neighboursOf as two callbacks and counts
 * the calls to the first, so a row also fixes whether the queue alone settled the answer.
 */
#include "window/main/Neighbours.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

using namespace CorvelaneVideo;

namespace {

struct NeighboursCase {
    const char* name;
    const char* current;
    std::vector<std::string> queue;
    // Kept apart from the order expected of the result: neighboursOf has to sort these itself.
    std::vector<std::string> library;  // in the library's own order
    // Consulted by the disk callback; a path that is not listed here counts as present.
    std::vector<std::string> missing;  // not on disk
    // Empty when the file has no neighbour on that side.
    const char* previous;
    const char* next;
    bool asksLibrary;  // the queue does not hold the open file
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// NeighboursCase; a failing row is then reported by its name.
void PrintTo(const NeighboursCase& row, std::ostream* out) { *out << row.name; }

class NeighboursOf : public ::testing::TestWithParam<NeighboursCase> {};

// Unsorted and of mixed case on purpose of the table: byte order would give 1, 10, 2, 3 with the
// lower-case name last, while the rows expect 1, 2, 3, 10.
const std::vector<std::string> kEpisodes{"/m/b/Episode 10.mkv", "/m/b/episode 3.mkv", "/m/b/Episode 2.mkv",
                                         "/m/b/Episode 1.mkv"};

}  // namespace

TEST_P(NeighboursOf, TheQueueFirstElseTheFolderInNaturalOrder)
{
    const NeighboursCase& row = GetParam();
    // Counted inside the callback, so that a row fails if the library is asked without need or
    // asked twice.
    int libraryQueries = 0;
    const Neighbours both = neighboursOf(
        row.current, row.queue,
        [&] {
            ++libraryQueries;
            // The path is the one field filled in; the rest of each item keeps its defaults.
            std::vector<LibraryItem> items(row.library.size());
            for (std::size_t i = 0; i < items.size(); ++i)
                items[i].path = row.library[i];
            return items;
        },
        [&](const std::string& path) {
            // True means the file is on disk, that is, the search in the missing list ran to its
            // end.
            return std::find(row.missing.begin(), row.missing.end(), path) == row.missing.end();
        });
    EXPECT_EQ(both.previous, row.previous);
    EXPECT_EQ(both.next, row.next);
    // A queue that holds the open file must settle the matter without the library, even when a
    // side has no neighbour; otherwise one query serves both sides.
    EXPECT_EQ(libraryQueries, row.asksLibrary ? 1 : 0);
}

// Rows without a queue, or with one that lacks the open file, go by the folder; the others go by
// the queue. With 1 to 5 queued, 3 open and 2 and 4 missing, the neighbours are 1 and 5. The
// folder rows treat a missing file differently: 1 and 3 are still returned although both are
// listed as missing. The row with /m/bc guards against comparing folders by text prefix, since
// /m/b is a prefix of it.
INSTANTIATE_TEST_SUITE_P(
    Table, NeighboursOf,
    ::testing::Values(
        NeighboursCase{"no queue, the middle of the folder", "/m/b/Episode 2.mkv", {}, kEpisodes, {},
                       "/m/b/Episode 1.mkv", "/m/b/episode 3.mkv", true},
        NeighboursCase{"no queue, the first of the folder", "/m/b/Episode 1.mkv", {}, kEpisodes, {}, "",
                       "/m/b/Episode 2.mkv", true},
        NeighboursCase{"no queue, the last of the folder", "/m/b/Episode 10.mkv", {}, kEpisodes, {},
                       "/m/b/episode 3.mkv", "", true},
        NeighboursCase{"files of other folders are no neighbours",
                       "/m/b/Episode 2.mkv",
                       {},
                       {"/m/b/Episode 2.mkv", "/m/bc/Episode 2b.mkv", "/m/b/sub/Episode 2a.mkv", "/m/Episode 2c.mkv"},
                       {},
                       "",
                       "",
                       true},
        NeighboursCase{"a file the library does not hold has none", "/m/b/not here.mkv", {},
                       {"/m/b/a.mkv", "/m/b/z.mkv"}, {}, "", "", true},
        NeighboursCase{"the library's files are taken without a look at the disk",
                       "/m/b/2.mkv",
                       {},
                       {"/m/b/3.mkv", "/m/b/1.mkv", "/m/b/2.mkv"},
                       {"/m/b/1.mkv", "/m/b/3.mkv"},
                       "/m/b/1.mkv",
                       "/m/b/3.mkv",
                       true},
        NeighboursCase{"the queue's order, not the folder's", "/q/b.mkv", {"/q/z.mkv", "/q/b.mkv", "/q/a.mkv"},
                       {"/q/a.mkv", "/q/b.mkv", "/q/c.mkv", "/q/z.mkv"}, {}, "/q/z.mkv", "/q/a.mkv", false},
        NeighboursCase{"the first of the queue has no previous, whatever the folder holds", "/q/z.mkv",
                       {"/q/z.mkv", "/q/b.mkv", "/q/a.mkv"}, {"/q/a.mkv", "/q/b.mkv", "/q/y.mkv", "/q/z.mkv"}, {}, "",
                       "/q/b.mkv", false},
        NeighboursCase{"the last of the queue has no next", "/q/a.mkv", {"/q/z.mkv", "/q/b.mkv", "/q/a.mkv"}, {}, {},
                       "/q/b.mkv", "", false},
        NeighboursCase{"missing queue entries are walked over both ways",
                       "/q/3.mkv",
                       {"/q/1.mkv", "/q/2.mkv", "/q/3.mkv", "/q/4.mkv", "/q/5.mkv"},
                       {},
                       {"/q/2.mkv", "/q/4.mkv"},
                       "/q/1.mkv",
                       "/q/5.mkv",
                       false},
        NeighboursCase{"a queue with nothing left on disk around the file", "/q/2.mkv",
                       {"/q/1.mkv", "/q/2.mkv", "/q/3.mkv"}, {"/q/1.mkv", "/q/2.mkv", "/q/3.mkv"},
                       {"/q/1.mkv", "/q/3.mkv"}, "", "", false},
        NeighboursCase{"a file the queue does not hold goes by its folder", "/m/b/Episode 2.mkv",
                       {"/q/a.mkv", "/q/b.mkv"}, kEpisodes, {}, "/m/b/Episode 1.mkv", "/m/b/episode 3.mkv", true},
        NeighboursCase{"the first of two equal queue entries counts", "/q/a.mkv",
                       {"/q/a.mkv", "/q/b.mkv", "/q/a.mkv", "/q/c.mkv"}, {}, {}, "", "/q/b.mkv", false},
        NeighboursCase{"names outside ASCII in the queue", "/m/Épisode 2 日本.mkv",
                       {"/m/Épisode 1 — café.mkv", "/m/Épisode 2 日本.mkv"}, {}, {}, "/m/Épisode 1 — café.mkv", "",
                       false},
        NeighboursCase{"names outside ASCII in the folder, in natural order", "/m/Été 9.mkv", {},
                       {"/m/Été 10.mkv", "/m/Ärger.mkv", "/m/Été 9.mkv"}, {}, "/m/Ärger.mkv", "/m/Été 10.mkv", true},
        NeighboursCase{"a queue of one file", "/q/only.mkv", {"/q/only.mkv"}, {"/q/only.mkv", "/q/other.mkv"}, {}, "",
                       "", false},
        NeighboursCase{"a folder of one file", "/m/only.mkv", {}, {"/m/only.mkv"}, {}, "", "", true},
        NeighboursCase{"an empty library", "/m/a.mkv", {}, {}, {}, "", "", true}));
