// Library files that are broken, damaged while open, or write-protected: what open says, that the
// file stays as it was, that no reading is cut short and no change is made from one.
#include "tests/library/LibraryTestKit.h"

#include "library/database/LibraryMessages.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <functional>
#include <ostream>

namespace {

using namespace CorvelaneVideo;
using CorvelaneTest::itemAt;
using CorvelaneTest::LibraryTest;
namespace fs = std::filesystem;

// Has to equal the page size of the library file, because zeroPage turns page numbers into byte
// offsets with it.
constexpr std::size_t kPageSize = 4096;

// SQL run on FILE through a connection of the test's own.
std::int64_t integerFrom(const fs::path& file, const std::string& sql)
{
    sqlite3* raw = nullptr;
    sqlite3_open_v2(file.c_str(), &raw, SQLITE_OPEN_READWRITE, nullptr);
    sqlite3_stmt* statement = nullptr;
    std::int64_t value = -1;
    if (sqlite3_prepare_v2(raw, sql.c_str(), -1, &statement, nullptr) == SQLITE_OK &&
        sqlite3_step(statement) == SQLITE_ROW)
        value = sqlite3_column_int64(statement, 0);
    sqlite3_finalize(statement);
    sqlite3_close(raw);
    return value;
}

// The page number of the SKIP-th leaf of TABLE's own b-tree.
std::int64_t leafOf(const fs::path& file, const std::string& table, int skip = 0)
{
    // SQLite's dbstat table has a row for each page with the name of its b-tree, so the pages of a
    // table's indexes are left out. SKIP 1 takes the second leaf by page number; a table with a
    // single leaf then gives -1.
    return integerFrom(file, "SELECT pageno FROM dbstat WHERE name = '" + table +
                                 "' AND pagetype = 'leaf' ORDER BY pageno LIMIT 1 OFFSET " + std::to_string(skip));
}

// FILE with the page at NUMBER (from 1) overwritten by zeros, and a new change counter, so a
// connection that holds the old page in its cache reads it anew.
void zeroPage(const fs::path& file, std::int64_t number)
{
    std::vector<std::uint8_t> bytes = CorvelaneTest::readBytes(file);
    // Page 1 holds the database header and is not for this helper. The check also catches the -1
    // that leafOf gives when it finds no page. A failed ASSERT leaves only this helper, not the
    // calling test.
    ASSERT_GT(number, 1);
    ASSERT_LE(static_cast<std::size_t>(number) * kPageSize, bytes.size());
    // Pages count from 1: page 3 starts at byte 2 * 4096 = 8192.
    std::fill_n(bytes.begin() + static_cast<std::ptrdiff_t>((number - 1) * kPageSize), kPageSize, 0);
    // The change counter is the big-endian number in bytes 24 to 27 of the header, so byte 27 is
    // its lowest. A wrap from 255 to 0 still makes it differ from the value an open connection
    // remembers.
    bytes[27] = static_cast<std::uint8_t>(bytes[27] + 1);
    CorvelaneTest::writeBytes(file, bytes.data(), bytes.size());
}

// COUNT bytes from FROM replaced by the same pseudo-random bytes on every run.
void scramble(const fs::path& file, std::size_t from, std::size_t count)
{
    std::vector<std::uint8_t> bytes = CorvelaneTest::readBytes(file);
    std::uint32_t seed = 12345;
    for (std::size_t i = from; i < from + count && i < bytes.size(); ++i) {
        // A linear congruential generator with a fixed seed; its low bits repeat after short
        // periods, so the byte is taken from bit 16 upwards.
        seed = seed * 1103515245u + 12345u;
        bytes[i] = static_cast<std::uint8_t>(seed >> 16);
    }
    CorvelaneTest::writeBytes(file, bytes.data(), bytes.size());
}

void setByte(const fs::path& file, std::size_t at, std::uint8_t value)
{
    std::vector<std::uint8_t> bytes = CorvelaneTest::readBytes(file);
    // at() throws for an offset past the end instead of writing outside the vector.
    bytes.at(at) = value;
    CorvelaneTest::writeBytes(file, bytes.data(), bytes.size());
}

// With paths this long, the items and the entries of the large playlist spread over several
// leaves, which leafOf needs when it is asked to skip one.
const std::string kClips = "/videos/a folder with a long name, so that the items fill pages/clip ";

// A healthy library of 200 items, three folders and two playlists of 150 and 2 entries.
class BrokenLibrary : public LibraryTest {
protected:
    void makeHealthyLibrary()
    {
        openLibrary(db);
        std::vector<std::string> many;
        for (int i = 0; i < 200; ++i) {
            ASSERT_TRUE(db.upsertItem(itemAt(kClips + std::to_string(i) + ".mkv")));
            // The first 150 of the 200 items go into the playlist "many", enough for its entries
            // to need more than one leaf.
            if (i < 150)
                many.push_back(kClips + std::to_string(i) + ".mkv");
        }
        for (const char* folder : {"/videos", "/films", "/series"})
            ASSERT_TRUE(db.addFolder(folder));
        ASSERT_TRUE(db.replacePlaylistEntries(db.createPlaylist("many"), many));
        ASSERT_TRUE(db.replacePlaylistEntries(db.createPlaylist("two"), {"/films/a.mkv", "/films/b.mkv"}));
        // Closed before the tests alter the bytes, so that they start from a finished file with no
        // connection of db's on it.
        db.close();
    }

    // The kit checks the file's health at the end; a broken one is the test's own doing.
    void removeBrokenFile()
    {
        // Both connections are closed before the path is removed. remove_all is used because one
        // case puts a folder there, and the error code keeps a failure from throwing.
        db.close();
        closeRawConnection();
        std::error_code error;
        fs::remove_all(dbPath(), error);
    }
};

// One way to break a healthy library, together with the full sentence that open has to report for
// it.
struct BrokenCase {
    const char* name;
    std::function<void(const fs::path& file)> breakFile;
    const char* error;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// BrokenCase; without it a failure would print the raw bytes of the struct.
void PrintTo(const BrokenCase& c, std::ostream* out) { *out << c.name; }

// BrokenLibrary already is a test fixture, so only the parameter interface is added; TestWithParam
// would bring in a second Test base.
class BrokenFiles : public BrokenLibrary, public ::testing::WithParamInterface<BrokenCase> {};

TEST_P(BrokenFiles, AreRefusedWithTheirSentenceAndLeftAsTheyWere)
{
    makeHealthyLibrary();
    GetParam().breakFile(dbPath());
    // Noted before open is tried, because a folder has no bytes to compare.
    const bool folder = fs::is_directory(dbPath());
    const std::vector<std::uint8_t> before = folder ? std::vector<std::uint8_t>() : CorvelaneTest::readBytes(dbPath());
    std::string error;
    EXPECT_FALSE(db.open(dbPath(), error));
    EXPECT_EQ(error, GetParam().error);
    EXPECT_FALSE(db.isOpen());
    // After a refused open, readings come back empty and changes return false.
    EXPECT_TRUE(db.queryItems("", 0, 0).empty());
    EXPECT_FALSE(db.addFolder("/more"));
    if (!folder) {
        EXPECT_EQ(CorvelaneTest::readBytes(dbPath()), before) << "the broken file was written to";
    }
    removeBrokenFile();
}

// The scrambled range is bytes 16 to 99, the rest of the 100-byte SQLite header after its opening
// text, so the file still looks like a database at first sight. Byte 18 is the header's write
// version, and SQLite treats a file with a value above 2 as read-only. The truncated file keeps
// three whole pages and 100 bytes of the fourth.
INSTANTIATE_TEST_SUITE_P(
    Library, BrokenFiles,
    ::testing::Values(
        BrokenCase{"garbage", [](const fs::path& f) { CorvelaneTest::writeText(f, std::string(8192, 'x')); },
                   kLibraryDamagedText},
        BrokenCase{"random header bytes", [](const fs::path& f) { scramble(f, 16, 84); }, kLibraryDamagedText},
        BrokenCase{"a header that asks not to be written", [](const fs::path& f) { setByte(f, 18, 3); },
                   kLibraryDamagedText},
        BrokenCase{"truncated", [](const fs::path& f) { fs::resize_file(f, kPageSize * 3 + 100); },
                   kLibraryDamagedText},
        BrokenCase{"a zeroed page of items", [](const fs::path& f) { zeroPage(f, leafOf(f, "items", 1)); },
                   kLibraryDamagedText},
        BrokenCase{"a zeroed page of folders", [](const fs::path& f) { zeroPage(f, leafOf(f, "folders")); },
                   kLibraryDamagedText},
        BrokenCase{"a zeroed page of playlist entries",
                   [](const fs::path& f) { zeroPage(f, leafOf(f, "playlist_items", 1)); }, kLibraryDamagedText},
        BrokenCase{"a folder",
                   [](const fs::path& f) {
                       // The file has to go first, since a folder cannot be created under a name
                       // that is taken.
                       fs::remove(f);
                       fs::create_directory(f);
                   },
                   "The library file could not be opened: unable to open database file"},
        BrokenCase{"made by a newer version", [](const fs::path& f) { integerFrom(f, "PRAGMA user_version = 2"); },
                   kLibraryNewerText}),
    [](const ::testing::TestParamInfo<BrokenCase>& info) {
        // GoogleTest accepts only letters, digits and underscores in these names, so "a folder"
        // becomes "a_folder". The cast matters because isalnum is undefined for negative char
        // values.
        std::string name;
        for (const char c : std::string(info.param.name))
            name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
        return name;
    });

TEST_F(BrokenLibrary, APageDamagedWhileOpenEmptiesTheReadingInsteadOfCuttingItShort)
{
    makeHealthyLibrary();
    openLibrary(db);
    ASSERT_EQ(db.queryItems("", 0, 0).size(), 200u);
    // Done behind the back of the open connection, whose first reading has just returned the 200
    // items.
    zeroPage(dbPath(), leafOf(dbPath(), "items", 1));
    // Rows from the leaves that are still whole must not come back as if they were the full
    // library.
    EXPECT_TRUE(db.queryItems("", 0, 0).empty());
    EXPECT_TRUE(db.itemsUnderFolder("/videos").empty());
    removeBrokenFile();
}

TEST_F(BrokenLibrary, NoChangeIsMadeFromAPlaylistThatCouldNotBeReadWhole)
{
    makeHealthyLibrary();
    openLibrary(db);
    const std::int64_t many = db.playlists().at(0).id;
    // Confirms that the first playlist is "many", and that it reads whole before the damage.
    ASSERT_EQ(db.playlistEntries(many).size(), 150u);
    zeroPage(dbPath(), leafOf(dbPath(), "playlist_items", 1));
    // The trace also holds the statements of the setup, so only those after this point are
    // counted.
    const std::size_t before = tracedStatements().size();
    EXPECT_TRUE(db.playlistEntries(many).empty());
    // Each of these changes depends on the present entries. Writing back a list that was read in
    // part would lose the entries behind the damaged page, so each has to fail before a
    // transaction begins.
    EXPECT_FALSE(db.addToPlaylist(many, {"/films/new.mkv"}));
    EXPECT_FALSE(db.removePlaylistEntry(many, 0));
    EXPECT_FALSE(db.movePlaylistEntry(many, 0, 1));
    EXPECT_FALSE(db.removePathEverywhere(kClips + "3.mkv"));
    const std::vector<std::string> traced = tracedStatements();
    EXPECT_EQ(std::count(traced.begin() + static_cast<std::ptrdiff_t>(before), traced.end(), std::string("BEGIN")), 0)
        << "a playlist read in part was written back";
    removeBrokenFile();
}

class WriteProtected : public BrokenLibrary {
protected:
    void TearDown() override
    {
        std::error_code error;
        // Deleting files needs write permission on their folder, so it is given back before the
        // base class tears down. The error code also covers the test that never creates a library
        // file.
        fs::permissions(dir.path(), fs::perms::owner_all, error);
        fs::permissions(dbPath(), fs::perms::owner_read | fs::perms::owner_write, error);
        BrokenLibrary::TearDown();
    }

    // Reads all there is; refuses every write and leaves the file as it was.
    void expectReadOnlyLibrary()
    {
        const std::vector<std::uint8_t> before = CorvelaneTest::readBytes(dbPath());
        std::string error;
        // A protected library still opens; only later changes are refused.
        ASSERT_TRUE(db.open(dbPath(), error)) << error;
        EXPECT_TRUE(db.isReadOnly());
        EXPECT_EQ(db.queryItems("", 0, 0).size(), 200u);
        EXPECT_EQ(db.folders().size(), 3u);
        EXPECT_EQ(db.playlists().size(), 2u);
        EXPECT_FALSE(db.upsertItem(itemAt("/videos/new.mkv")));
        EXPECT_FALSE(db.setFavorite(kClips + "1.mkv", true));
        EXPECT_FALSE(db.savePlayState(kClips + "1.mkv", 40.0, 100.0));
        // createPlaylist returns an id, so a refusal shows as 0 instead of false.
        EXPECT_EQ(db.createPlaylist("new"), 0);
        EXPECT_FALSE(db.addToPlaylist(db.playlists().at(1).id, {"/films/c.mkv"}));
        EXPECT_FALSE(db.addFolder("/more"));
        EXPECT_EQ(changeFailureText(dbPath()), kLibraryReadOnlyText);
        db.close();
        // Compared after closing, so that a write made by close would be noticed too.
        EXPECT_EQ(CorvelaneTest::readBytes(dbPath()), before);
    }
};

// As root too: the protection is read from the permission bits, not from what the file system
// would let this user do.
TEST_F(WriteProtected, AFileOpensReadOnlyAndShowsWhatItHolds)
{
    makeHealthyLibrary();
    // No class of user keeps write permission on the file, while its folder stays writable.
    fs::permissions(dbPath(), fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    expectReadOnlyLibrary();
}

TEST_F(WriteProtected, AFolderOpensItsLibraryReadOnly)
{
    makeHealthyLibrary();
    // Here the file itself stays writable. SQLite creates its journal beside the database, so a
    // folder without write permission is enough to rule out changes.
    fs::permissions(dir.path(), fs::perms::owner_read | fs::perms::owner_exec);
    expectReadOnlyLibrary();
}

TEST_F(WriteProtected, AFolderWithoutALibraryGivesTheReadOnlySentence)
{
    // No library was made first, so open would have to create the file, which this folder does not
    // allow.
    fs::permissions(dir.path(), fs::perms::owner_read | fs::perms::owner_exec);
    std::string error;
    EXPECT_FALSE(db.open(dbPath(), error));
    EXPECT_EQ(error, kLibraryReadOnlyText);
    EXPECT_FALSE(fs::exists(dbPath()));
}

TEST_F(BrokenLibrary, AChangeRefusedOnAWritableFileNamesNoCause)
{
    makeHealthyLibrary();
    // Asked while the library is closed: the sentence follows from the path alone, and a writable
    // file gets the general one.
    EXPECT_EQ(changeFailureText(dbPath()), kLibraryNotChangedText);
    openLibrary(db);
    EXPECT_FALSE(db.isReadOnly());
}

}  // namespace
