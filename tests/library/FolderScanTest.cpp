// The folder scan on real folders: what counts as a video, unchanged rescans that probe
// nothing, changes, removals, and the cases where absence proves nothing (a folder that could
// not be opened, a failed walk, an unmounted mount point, a played file of another kind).
#include "tests/library/LibraryTestKit.h"

#include "library/database/LibraryPath.h"
#include "library/scan/FolderScan.h"
#include "platform/files/TestSeam.h"

#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <optional>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using namespace CorvelaneVideo;
using CorvelaneTest::LibraryTest;
using CorvelaneTest::presentItem;
namespace fs = std::filesystem;

// The counts come in the order added, updated, removed, unchanged, failed, here and in the calls
// below.
void expectCounts(const ScanResult& r, int added, int updated, int removed, int unchanged, int failed)
{
    EXPECT_EQ(r.added, added);
    EXPECT_EQ(r.updated, updated);
    EXPECT_EQ(r.removed, removed);
    EXPECT_EQ(r.unchanged, unchanged);
    EXPECT_EQ(r.failed, failed);
}

class FolderScanTest : public LibraryTest {
protected:
    void SetUp() override
    {
        // The base class goes first because the temporary folder and the database of the fixture
        // are used right after it.
        LibraryTest::SetUp();
        openLibrary(db);
        folder = dir / "videos";
        fs::create_directories(folder);
    }

    fs::path addClip(const std::string& name)
    {
        const fs::path path = folder / name;
        // NAME may hold subfolders, as in "sub/deeper/c.mkv", which have to exist before the copy.
        fs::create_directories(path.parent_path());
        fs::copy_file(CorvelaneTest::fixture("library/clip.mkv"), path, fs::copy_options::overwrite_existing);
        return path;
    }

    ScanResult scan(const std::atomic<bool>* stop = nullptr) { return scanFolder(db, folder, stop); }

    std::vector<std::string> stored()
    {
        std::vector<std::string> names;
        // Paths relative to the scanned folder, sorted, so that the tests do not depend on the
        // order of the query.
        for (const LibraryItem& item : db.queryItems("", 0, 0))
            names.push_back(fs::path(item.path).lexically_relative(folder).string());
        std::sort(names.begin(), names.end());
        return names;
    }

    fs::path folder;
};

TEST_F(FolderScanTest, AMissingFolderOrAFileYieldsZerosAndChangesNothing)
{
    addClip("a.mkv");
    expectCounts(scan(), 1, 0, 0, 0, 0);
    fs::remove_all(folder);
    // A folder that is missing, or a file in its place, does not show that the videos were
    // deleted, so a.mkv has to stay in the library.
    expectCounts(scanFolder(db, folder, nullptr), 0, 0, 0, 0, 0);
    CorvelaneTest::writeText(folder, "a file, not a folder");
    expectCounts(scanFolder(db, folder, nullptr), 0, 0, 0, 0, 0);
    EXPECT_EQ(stored(), (std::vector<std::string>{"a.mkv"}));
}

TEST_F(FolderScanTest, AddsVideosByExtensionAndStoresWhatTheProbeFound)
{
    // Four of the eight count. The name ".mkv" has no extension, since a leading dot starts a
    // hidden name, and "a.mkv.part" ends in another one. Names passed over are not counted as
    // failed.
    for (const char* name : {"A.MKV", "a.Mp4", "b.mk3d", "sub/deeper/c.mkv", "a.mka", "a.txt", ".mkv", "a.mkv.part"})
        addClip(name);
    expectCounts(scan(), 4, 0, 0, 0, 0);
    EXPECT_EQ(stored(), (std::vector<std::string>{"A.MKV", "a.Mp4", "b.mk3d", "sub/deeper/c.mkv"}));
    const LibraryItem item = presentItem(db.itemByPath(folder / "A.MKV"), folder / "A.MKV");
    EXPECT_EQ(item.title, "A");
    EXPECT_EQ(item.width, 64);
    EXPECT_EQ(item.height, 36);
    EXPECT_EQ(item.vcodec, "h264");
    EXPECT_NEAR(item.duration, 1.0, 0.1);
    EXPECT_EQ(item.size, static_cast<std::int64_t>(fs::file_size(folder / "A.MKV")));
    EXPECT_GT(item.mtime, 13'000'000'000);
    EXPECT_GT(item.added, 0);
}

// Garbage of the same size and time in place of a known file would fail any probe: an
// unchanged count proves the rescan probed nothing.
TEST_F(FolderScanTest, AnUnchangedRescanProbesNothing)
{
    const fs::path a = addClip("a.mkv");
    addClip("sub/b.mkv");
    expectCounts(scan(), 2, 0, 0, 0, 0);
    // Writing the junk sets a new time, so the old one is kept here and put back afterwards.
    const auto time = fs::last_write_time(a);
    CorvelaneTest::writeText(a, std::string(fs::file_size(a), 'x'));
    fs::last_write_time(a, time);
    expectCounts(scan(), 0, 0, 0, 2, 0);
}

TEST_F(FolderScanTest, TouchingAFileUpdatesItAndClearsItsThumbnail)
{
    const fs::path a = addClip("a.mkv");
    scan();
    ASSERT_TRUE(db.setHasThumb(a, true));
    ASSERT_TRUE(db.setFavorite(a, true));
    const LibraryItem before = presentItem(db.itemByPath(a), a);
    // Ten seconds ahead, so that the stored time, which counts whole seconds, has to grow by
    // exactly 10.
    fs::last_write_time(a, fs::last_write_time(a) + std::chrono::seconds(10));
    expectCounts(scan(), 0, 1, 0, 0, 0);
    const LibraryItem after = presentItem(db.itemByPath(a), a);
    // The thumbnail may show old content, so its flag is cleared, but the row is updated in place:
    // the id and the favourite mark survive.
    EXPECT_FALSE(after.has_thumb);
    EXPECT_TRUE(after.favorite);
    EXPECT_EQ(after.id, before.id);
    EXPECT_EQ(after.mtime, before.mtime + 10);
}

TEST_F(FolderScanTest, ADeletedFileIsRemovedUnlessTheScanIsStopped)
{
    const fs::path a = addClip("a.mkv");
    addClip("b.mkv");
    scan();
    fs::remove(a);
    // The flag is already set when the scan begins. The scan then counts nothing, not even b.mkv
    // as unchanged, and the deleted a.mkv stays until a scan runs through.
    std::atomic<bool> stop{true};
    expectCounts(scan(&stop), 0, 0, 0, 0, 0);
    EXPECT_EQ(stored().size(), 2u);
    expectCounts(scan(), 0, 0, 1, 1, 0);
    EXPECT_EQ(stored(), (std::vector<std::string>{"b.mkv"}));
}

TEST_F(FolderScanTest, DeletingAFoldersLastFileStillRemovesIt)
{
    const fs::path a = addClip("only/a.mkv");
    scan();
    // The subfolder "only" is still there but empty. A walk that completes without finding a video
    // is proof enough, unlike a scanned folder that is missing.
    fs::remove(a);
    expectCounts(scan(), 0, 0, 1, 0, 0);
    EXPECT_TRUE(stored().empty());
}

TEST_F(FolderScanTest, ATextFileNamedLikeAVideoFailsAndLeaves)
{
    const fs::path x = addClip("x.mkv");
    scan();
    CorvelaneTest::writeText(x, "just some text");
    // One file adds to two counts: its probe failed and its item was removed. In the next scan
    // both text files fail again, but neither has an item left to remove.
    expectCounts(scan(), 0, 0, 1, 0, 1);
    CorvelaneTest::writeText(folder / "y.mkv", "more text");
    expectCounts(scan(), 0, 0, 0, 0, 2);
    EXPECT_TRUE(stored().empty());
}

struct RewriteCase {
    const char* name;
    std::function<void(const fs::path&)> duringProbe;  // what a writer does while the file is probed
    // Whether the item has to survive the scan in which duringProbe runs.
    bool kept;
};

void PrintTo(const RewriteCase& c, std::ostream* out)
{
    *out << c.name;
}

class FileRewrittenDuringTheScan : public FolderScanTest, public ::testing::WithParamInterface<RewriteCase> {
protected:
    void TearDown() override
    {
        // The hook is set through a free function and not held by the fixture, so it is cleared
        // here too, in case an ASSERT left the test early.
        seam::afterScanProbe({});
        FolderScanTest::TearDown();
    }
};

// A file swapped for junk that is still being written: a probe that fails while the size or the
// write time moves under it keeps the item with its play state; once the junk stays put, the
// next scan drops it.
TEST_P(FileRewrittenDuringTheScan, KeepsItsItemOnlyWhileItIsBeingWritten)
{
    const fs::path a = addClip("a.mkv");
    scan();
    ASSERT_TRUE(db.setFavorite(a, true));
    ASSERT_TRUE(db.savePlayState(a, 0.5, 1.0));
    const LibraryItem before = *db.itemByPath(a);
    // The new size makes the scan probe the file again, and the probe fails on this text.
    CorvelaneTest::writeText(a, "junk");
    seam::afterScanProbe(GetParam().duringProbe);
    // The probe fails in each case, so one failure is expected throughout; only the removal
    // depends on whether the file changed under the probe.
    expectCounts(scan(), 0, 0, GetParam().kept ? 0 : 1, 0, 1);
    seam::afterScanProbe({});
    if (!GetParam().kept) {
        EXPECT_FALSE(db.itemByPath(a));
        return;
    }
    const std::optional<LibraryItem> kept = db.itemByPath(a);
    // Beyond being present, the item has to be the same row with its history, not one that was
    // removed and added again.
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->id, before.id);
    EXPECT_TRUE(kept->favorite);
    EXPECT_EQ(kept->last_played, before.last_played);
    EXPECT_DOUBLE_EQ(kept->last_position, before.last_position);
    EXPECT_GT(kept->last_position, 0.0);
    // The file that vanished is left out, as there is no junk to probe. The others are at rest
    // now, so the next scan fails on them and drops the item.
    if (fs::exists(a)) {
        expectCounts(scan(), 0, 0, 1, 0, 1);
        EXPECT_FALSE(db.itemByPath(a));
    }
}

// The first case has a hook that does nothing and serves as the control: the same junk, left
// alone, costs the file its item.
INSTANTIATE_TEST_SUITE_P(
    Writers, FileRewrittenDuringTheScan,
    ::testing::Values(
        RewriteCase{"settled_junk", [](const fs::path&) {}, false},
        RewriteCase{"grows", [](const fs::path& file) { CorvelaneTest::writeText(file, "junk that grew"); }, true},
        // Within the same second and at the same size: only the finer write time tells.
        RewriteCase{"same_size_new_time",
                    [](const fs::path& file) {
                        fs::last_write_time(file, fs::last_write_time(file) + std::chrono::milliseconds(1));
                    },
                    true},
        RewriteCase{"vanishes", [](const fs::path& file) { fs::remove(file); }, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(FolderScanTest, ARenameInLetterCaseIsANewItem)
{
    const fs::path a = addClip("a.mkv");
    scan();
    ASSERT_TRUE(db.setFavorite(a, true));
    ASSERT_TRUE(db.savePlayState(a, 0.5, 1.0));
    const std::int64_t oldId = db.itemByPath(a)->id;
    fs::rename(a, folder / "A.mkv");
    // The old name is removed and the new one added, so the favourite mark and the play state do
    // not carry over.
    expectCounts(scan(), 1, 0, 1, 0, 0);
    const LibraryItem renamed = presentItem(db.itemByPath(folder / "A.mkv"), folder / "A.mkv");
    EXPECT_NE(renamed.id, oldId);
    EXPECT_FALSE(renamed.favorite);
    EXPECT_EQ(renamed.last_played, 0);
}

TEST_F(FolderScanTest, AFolderThatCannotBeOpenedKeepsItsItems)
{
    addClip("locked/a.mkv");
    addClip("locked/deeper/b.mkv");
    const fs::path gone = addClip("open/c.mkv");
    scan();
    // This file is really gone from a folder that can be read, so it must be removed in the same
    // scan that spares the locked folder.
    fs::remove(gone);
    platform::seam::failDirectoryOpen(folder / "locked");
    // The locked items are neither removed nor counted as unchanged, and that includes the one in
    // a deeper folder that was never reached.
    expectCounts(scan(), 0, 0, 1, 0, 0);
    EXPECT_EQ(stored(), (std::vector<std::string>{"locked/a.mkv", "locked/deeper/b.mkv"}));
}

TEST_F(FolderScanTest, AWalkThatFailsPartWayRemovesNothing)
{
    for (const char* name : {"a.mkv", "b.mkv", "c.mkv", "d.mkv"})
        addClip(name);
    scan();
    fs::remove(folder / "d.mkv");
    // The walk stops after two entries. The order of a directory is not fixed, so at most two
    // files can have been counted as unchanged.
    platform::seam::failWalkAfterEntry(2);
    const ScanResult result = scan();
    EXPECT_EQ(result.removed, 0);
    EXPECT_LE(result.unchanged, 2);
    EXPECT_EQ(stored().size(), 4u);
    platform::seam::failWalkAfterEntry(std::nullopt);
    // With the failure switched off, the same scan can tell that d.mkv is gone and finds the other
    // three.
    expectCounts(scan(), 0, 0, 1, 3, 0);
}

// On this system a mount point with nothing mounted is an empty folder; elsewhere it is a
// missing drive. Neither may cost the library its items.
TEST_F(FolderScanTest, AnUnmountedMountPointRemovesNothing)
{
    addClip("a.mkv");
    const fs::path disk = addClip("disk/b.mkv");
    scan();
    const fs::path table = dir / "fstab";
    // Both the scanned folder and its subfolder are listed as mount points, but nothing is mounted
    // on either, so the two missing files count as unreachable.
    CorvelaneTest::writeText(table, "# test table\nUUID=1 " + folder.string() + " ext4 defaults 0 2\n"
                                    "UUID=2 " + (folder / "disk").string() + " ext4 defaults 0 2\n");
    platform::seam::setFileSystemTable(table);
    fs::remove(folder / "a.mkv");
    fs::remove(disk);
    expectCounts(scan(), 0, 0, 0, 0, 0);
    // Now only the subfolder is listed. The missing a.mkv counts as deleted, while disk/b.mkv is
    // still protected.
    CorvelaneTest::writeText(table, "UUID=2 " + (folder / "disk").string() + " ext4 defaults 0 2\n");
    expectCounts(scan(), 0, 0, 1, 0, 0);
    EXPECT_EQ(stored(), (std::vector<std::string>{"disk/b.mkv"}));
}

TEST_F(FolderScanTest, APlayedFileOfAnotherExtensionStaysWhileItExists)
{
    const fs::path ogg = folder / "played.ogg";
    CorvelaneTest::writeText(ogg, "video the history added");
    LibraryItem item = CorvelaneTest::itemAt(libraryPath(ogg));
    ASSERT_TRUE(db.upsertItem(item));
    addClip("a.mkv");
    // The scan does not pick up .ogg files, so the count shows a.mkv alone, and the item already
    // stored is left in place because its file exists.
    expectCounts(scan(), 1, 0, 0, 0, 0);
    EXPECT_TRUE(db.itemByPath(ogg).has_value());
    fs::remove(ogg);
    // Once the file is gone, its item goes like any other, though the scan never collects that
    // extension.
    expectCounts(scan(), 0, 0, 1, 1, 0);
    EXPECT_FALSE(db.itemByPath(ogg).has_value());
}

TEST_F(FolderScanTest, NamesThatAreNotUtf8FailAndAreNeverRemovedForThat)
{
    addClip("good.mkv");
    // The bytes 0xFF and 0xFE never occur in UTF-8. One stands in a file name, the other in a
    // folder name.
    addClip("bad\xFF.mkv");
    addClip("bad\xFE/inside.mkv");
    expectCounts(scan(), 1, 0, 0, 0, 2);
    // The two bad names were never stored, so each scan fails on them anew, and nothing is removed
    // on their account.
    expectCounts(scan(), 0, 0, 0, 1, 2);
    EXPECT_EQ(stored(), (std::vector<std::string>{"good.mkv"}));
}

TEST_F(FolderScanTest, DirectoryLinksAreNotFollowed)
{
    addClip("a.mkv");
    // The link leads back to the scanned folder, so following it would meet a.mkv again under ever
    // longer paths. A link to a file does count, which makes two items.
    fs::create_directory_symlink(folder, folder / "loop");
    fs::create_symlink(folder / "a.mkv", folder / "link.mkv");
    expectCounts(scan(), 2, 0, 0, 0, 0);
}

// A scan killed mid-way (as a crash or power cut would) leaves a database that passes its
// integrity check, and the next scan completes the work.
TEST_F(FolderScanTest, AScanKilledMidWayLeavesAnIntactDatabase)
{
    // Enough clips for the scan to be still at work when the parent sees the first 20 rows.
    for (int i = 0; i < 300; ++i)
        addClip("c" + std::to_string(i) + ".mkv");
    // An SQLite connection must not be carried across fork(), so it is closed here and the child
    // opens its own.
    db.close();
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        LibraryDatabase own;
        std::string error;
        if (own.open(dbPath(), error))
            scanFolder(own, folder, nullptr);
        // Leaves without running the destructors and exit handlers that the child inherited, which
        // belong to the parent's test run.
        _exit(0);
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    // The parent sees rows only once the child has committed them. The deadline keeps the test
    // from hanging if the child fails to open the library.
    while (rawInteger("SELECT count(*) FROM items") < 20 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    kill(child, SIGKILL);
    int status = 0;
    // After the wait the child is gone and its locks are released, so the count that follows is
    // final.
    waitpid(child, &status, 0);
    const std::int64_t stored = rawInteger("SELECT count(*) FROM items");
    EXPECT_EQ(rawInteger("SELECT count(*) FROM pragma_integrity_check WHERE integrity_check != 'ok'"), 0);
    closeRawConnection();
    openLibrary(db);
    const ScanResult result = scan();
    // Wherever the kill struck, each clip is either new or already known. The rows that were
    // committed must come back as unchanged, so their work is not repeated.
    EXPECT_EQ(result.added + result.unchanged, 300);
    EXPECT_GE(result.unchanged, stored);
    EXPECT_EQ(result.failed, 0);
}

}  // namespace
