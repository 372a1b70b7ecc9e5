// The library service on a real data folder: the cache version, rescans and their signals,
// generations, destruction mid-scan, thumbnails from the right picture and their names.
#include "tests/library/LibraryTestKit.h"
#include "tests/support/WaitUntil.h"

#include "library/database/LibraryPath.h"
#include "library/scan/TestSeam.h"
#include "library/service/LibraryService.h"
#include "library/service/Thumbnail.h"
#include "library/service/ThumbnailCache.h"
#include "platform/files/FileInfo.h"
#include "platform/threads/TestSeam.h"
#include "tests/support/Fifos.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QImage>

#include <memory>
#include <thread>

namespace {

using namespace CorvelaneVideo;
using CorvelaneTest::LibraryTest;
using CorvelaneTest::presentItem;
namespace fs = std::filesystem;

using CorvelaneTest::waitUntil;

QString qtPath(const fs::path& path)
{
    // The path's native bytes are read as UTF-8, so accented names survive the conversion.
    return QString::fromStdString(path.string());
}

std::string readText(const fs::path& path)
{
    // The bytes are taken unchanged, so trailing white space in the version file can be compared
    // exactly.
    const std::vector<std::uint8_t> bytes = CorvelaneTest::readBytes(path);
    return std::string(bytes.begin(), bytes.end());
}

// The signals in the order they came.
struct SignalLog {
    // The connections hold this and have no receiver object, so they last until the service is
    // gone. A copy of the log would hear nothing.
    explicit SignalLog(LibraryService& service)
    {
        QObject::connect(&service, &LibraryService::itemsChanged, [this] { events.push_back("items"); });
        QObject::connect(&service, &LibraryService::scanFinished, [this](ScanResult r) {
            events.push_back("finished");
            results.push_back(r);
        });
        QObject::connect(&service, &LibraryService::thumbnailReady,
                         [this](QString path) { thumbnails.push_back(path.toStdString()); });
    }
    std::vector<std::string> events;
    std::vector<ScanResult> results;
    // Thumbnails have their own list, so that events can be compared exactly with the scan's items
    // and finished signals, however many pictures follow.
    std::vector<std::string> thumbnails;
};

class LibraryServiceTest : public LibraryTest {
protected:
    void SetUp() override
    {
        LibraryTest::SetUp();
        // The watched folder lies inside the data folder, beside thumbs.
        videos = dir / "videos";
        fs::create_directories(videos);
    }

    // A name may hold subfolders, which are made first; an existing file of that name is replaced.
    fs::path addClip(const std::string& fixture, const std::string& name)
    {
        const fs::path path = videos / name;
        fs::create_directories(path.parent_path());
        fs::copy_file(CorvelaneTest::fixture(fixture), path, fs::copy_options::overwrite_existing);
        return path;
    }

    // ASSERT_TRUE needs a function returning void and leaves only this helper when it fails; the
    // calling test goes on.
    void openService(LibraryService& service)
    {
        QString error;
        ASSERT_TRUE(service.open(qtPath(dir.path()), error)) << error.toStdString();
    }

    fs::path videos;
};

TEST_F(LibraryServiceTest, AFirstStartMakesTheCacheAndItsVersion)
{
    LibraryService service;
    openService(service);
    EXPECT_TRUE(fs::is_directory(dir / "thumbs"));
    // This is the current version, on which the stale and kept cases of the next tests rest.
    EXPECT_EQ(readText(dir / "thumbs" / "version.txt"), "2");
    EXPECT_TRUE(service.queryItems("", 0, 0).empty());
    EXPECT_FALSE(service.isScanning());
}

struct VersionCase {
    const char* content;
    bool flagsKept;
};

class CacheVersions : public LibraryServiceTest, public ::testing::WithParamInterface<VersionCase> {};

TEST_P(CacheVersions, AStaleVersionClearsEveryThumbnailFlag)
{
    {
        // The first service must be gone before the version file is changed, since the version is
        // checked as a library is opened.
        LibraryService service;
        openService(service);
        ASSERT_TRUE(service.database().upsertItem(CorvelaneTest::itemAt("/v/a.mkv")));
        ASSERT_TRUE(service.database().setHasThumb("/v/a.mkv", true));
    }
    CorvelaneTest::writeText(dir / "thumbs" / "version.txt", GetParam().content);
    LibraryService service;
    openService(service);
    EXPECT_EQ(service.itemByPath("/v/a.mkv")->has_thumb, GetParam().flagsKept);
    // A version that counts as current is not rewritten: "2\n  " keeps its white space, while a
    // stale one is replaced by a bare "2".
    EXPECT_EQ(readText(dir / "thumbs" / "version.txt"), GetParam().flagsKept ? GetParam().content : "2");
}

// White space around the version is ignored, but the rest must match as a whole, so "22" is stale
// although it begins with the current version.
INSTANTIATE_TEST_SUITE_P(Service, CacheVersions,
                         ::testing::Values(VersionCase{"1", false}, VersionCase{"2\n  ", true},
                                           VersionCase{" 2\r\n", true}, VersionCase{"", false},
                                           VersionCase{"22", false}));

// The data folder is outside the program's control. What stands at the version file's name is
// read only when it is a regular file, and only its first bytes: a FIFO would hang the start, a
// link to /dev/zero grow it without end, a 2 GiB file delay it. Each counts as stale, and the
// version is then written as a new file in its place: a link's target is never written.
struct HostileVersionCase {
    // The name also becomes part of the test's name, where gtest allows only letters, digits and
    // underscores.
    const char* name;
    std::function<void(const fs::path& version, const fs::path& outside)> make;  // null: a FIFO
};

// gtest finds this overload through the type's namespace and prints the case's name with it
// instead of the struct's raw bytes.
void PrintTo(const HostileVersionCase& c, std::ostream* out)
{
    *out << c.name;
}

class HostileVersionFile : public LibraryServiceTest, public ::testing::WithParamInterface<HostileVersionCase> {};

TEST_P(HostileVersionFile, CountsAsStaleAndIsReplaced)
{
    {
        LibraryService service;
        openService(service);
        ASSERT_TRUE(service.database().upsertItem(CorvelaneTest::itemAt("/v/a.mkv")));
        ASSERT_TRUE(service.database().setHasThumb("/v/a.mkv", true));
    }
    const fs::path version = dir / "thumbs" / "version.txt";
    const fs::path outside = dir / "outside.txt";
    // The file outside holds the current version, so a service that followed the link would keep
    // the flag and fail the check below.
    CorvelaneTest::writeText(outside, "2");
    // The name must be free, because create_symlink fails on an existing entry.
    fs::remove(version);
    std::string outsideBefore;
    {
        // A reader that blocks in the FIFO's open is let go with a current version.
        std::unique_ptr<CorvelaneTest::FifoFeeder> feeder;
        if (GetParam().make)
            GetParam().make(version, outside);
        else
            feeder = std::make_unique<CorvelaneTest::FifoFeeder>(version, "2");
        // This is read only now because the case with a stale version writes a "1" into the file
        // outside; the comparison is with what the service found.
        outsideBefore = readText(outside);
        LibraryService service;
        openService(service);
        // The feeder stays until the open is over, so a start that did read the FIFO would end and
        // fail a check rather than hang.
        feeder.reset();
        EXPECT_FALSE(service.itemByPath("/v/a.mkv")->has_thumb);
    }
    EXPECT_EQ(readText(outside), outsideBefore);
    // symlink_status looks at the entry itself; status would follow a link left in place and
    // report its regular target.
    ASSERT_EQ(fs::symlink_status(version).type(), fs::file_type::regular);
    EXPECT_EQ(readText(version), "2");
}

// For the long white space, trimming the entire text would give a plain "2". That it counts as
// stale shows that the file's length matters and not only its trimmed text.
INSTANTIATE_TEST_SUITE_P(
    Service, HostileVersionFile,
    ::testing::Values(
        HostileVersionCase{"fifo", nullptr},
        HostileVersionCase{"link_to_a_current_version", [](const fs::path& v, const fs::path& o) { fs::create_symlink(o, v); }},
        HostileVersionCase{"link_to_a_stale_version",
                           [](const fs::path& v, const fs::path& o) {
                               CorvelaneTest::writeText(o, "1");
                               fs::create_symlink(o, v);
                           }},
        HostileVersionCase{"link_to_dev_zero", [](const fs::path& v, const fs::path&) { fs::create_symlink("/dev/zero", v); }},
        HostileVersionCase{"version_and_much_white_space",
                           [](const fs::path& v, const fs::path&) { CorvelaneTest::writeText(v, "2" + std::string(100000, ' ')); }},
        HostileVersionCase{"two_gibibytes",
                           [](const fs::path& v, const fs::path&) {
                               CorvelaneTest::writeText(v, "2");
                               // The file grows to 2 × 2^30 = 2147483648 bytes, zeros after the
                               // "2", without the test holding them in memory.
                               fs::resize_file(v, std::uintmax_t(2) << 30);
                           }}),
    [](const auto& info) { return std::string(info.param.name); });

// The version is written only once the flags were cleared; else the stale flags would stand
// under a current version for good.
TEST_F(LibraryServiceTest, AFailedClearLeavesTheVersionStale)
{
    {
        LibraryService service;
        openService(service);
        ASSERT_TRUE(service.database().upsertItem(CorvelaneTest::itemAt("/v/a.mkv")));
        ASSERT_TRUE(service.database().setHasThumb("/v/a.mkv", true));
    }
    CorvelaneTest::writeText(dir / "thumbs" / "version.txt", "1");
    // The trigger aborts any update of has_thumb, so clearing the flags fails while the rest of
    // the database still works.
    rawExec("CREATE TRIGGER keep BEFORE UPDATE OF has_thumb ON items BEGIN SELECT RAISE(ABORT, 'no'); END");
    {
        LibraryService service;
        // The failed clear does not fail the open: openService asserts that the library opens all
        // the same.
        openService(service);
    }
    EXPECT_EQ(readText(dir / "thumbs" / "version.txt"), "1");
    // With the trigger gone, the version still reads "1", so the next open tries the clear again
    // and this time writes "2".
    rawExec("DROP TRIGGER keep");
    LibraryService service;
    openService(service);
    EXPECT_FALSE(service.itemByPath("/v/a.mkv")->has_thumb);
    EXPECT_EQ(readText(dir / "thumbs" / "version.txt"), "2");
}

TEST_F(LibraryServiceTest, ALibraryThatCannotBeOpenedGivesItsText)
{
    rawExec("PRAGMA user_version = 5");
    // The test's own connection is closed before the service tries the file, so that the version
    // number alone is the reason for the refusal.
    closeRawConnection();
    LibraryService service;
    QString error;
    EXPECT_FALSE(service.open(qtPath(dir.path()), error));
    EXPECT_EQ(error.toStdString(),
              "This library was made by a newer version of the player. Update the player to use it.");
    SignalLog log(service);
    // A rescan without an open library must still end in scanFinished, with nothing counted, or a
    // caller waiting for that signal would wait for ever.
    service.rescan();
    ASSERT_TRUE(waitUntil([&] { return !log.results.empty(); }));
    EXPECT_EQ(log.results[0].added + log.results[0].failed + log.results[0].unchanged, 0);
}

// The count found so far climbs file by file (the seam lets every report through) before the
// scan's signals, which come once, as without it.
TEST_F(LibraryServiceTest, AScanTellsHowManyVideosItFoundSoFar)
{
    for (int i = 0; i < 6; ++i)
        addClip("library/clip.mkv", "c" + std::to_string(i) + ".mkv");
    seam::setScanProgressInterval(std::chrono::milliseconds(0));
    LibraryService service;
    openService(service);
    ASSERT_TRUE(service.addFolder(videos));
    SignalLog log(service);
    std::vector<std::int32_t> found;
    std::vector<std::int32_t> shown;
    QObject::connect(&service, &LibraryService::scanProgress, [&](std::int32_t count) {
        found.push_back(count);
        // The getter is read inside the handler to show that the count is already stored when its
        // signal arrives.
        shown.push_back(service.videosFoundSoFar());
        log.events.push_back("progress");
    });
    service.rescan();
    EXPECT_EQ(service.videosFoundSoFar(), 0);
    ASSERT_TRUE(waitUntil([&] { return !log.results.empty(); }));
    // Six clips give the exact sequence 1 to 6: no report is skipped, repeated or out of order.
    EXPECT_EQ(found, (std::vector<std::int32_t>{1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(shown, found);
    // Progress entries share the events list, so only its last two are compared; the count below
    // shows that items came just once.
    EXPECT_EQ(std::vector<std::string>(log.events.end() - 2, log.events.end()),
              (std::vector<std::string>{"items", "finished"}));
    EXPECT_EQ(std::count(log.events.begin(), log.events.end(), std::string("items")), 1);
    EXPECT_EQ(log.results[0].added, 6);
    EXPECT_EQ(service.videosFoundSoFar(), 0) << "no count is shown once the scan is done";
}

// Shown, never written: the scan stores nothing, says nothing and leaves the file as it was.
TEST_F(LibraryServiceTest, AWriteProtectedLibraryOpensReadOnlyAndIsNotScanned)
{
    // This clip gives a scan something to add, so the zero counts and the unchanged file below
    // mean something.
    addClip("library/clip.mkv", "new.mkv");
    {
        LibraryService service;
        openService(service);
        ASSERT_TRUE(service.addFolder(videos));
        ASSERT_TRUE(service.database().upsertItem(CorvelaneTest::itemAt(CorvelaneTest::libraryPathIn(dir, "old.mkv"))));
        EXPECT_FALSE(service.isReadOnly());
        EXPECT_EQ(service.changeFailureText().toStdString(), "The library could not be changed.");
    }
    fs::permissions(dbPath(), fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    // The bytes are taken once the first service has closed, so its own last writes are not
    // mistaken for a change.
    const std::vector<std::uint8_t> before = CorvelaneTest::readBytes(dbPath());
    {
        LibraryService service;
        openService(service);
        EXPECT_TRUE(service.isReadOnly());
        // The one item is the old one stored while the file could be written; new.mkv was never
        // added.
        EXPECT_EQ(service.queryItems("", 0, 0).size(), 1u);
        // The same call gave a general text above, so the message depends on whether the library
        // is read-only.
        EXPECT_EQ(service.changeFailureText().toStdString(), "The library file is read-only.");
        SignalLog log(service);
        service.rescan();
        ASSERT_TRUE(waitUntil([&] { return !log.results.empty(); }));
        EXPECT_EQ(log.results[0].added + log.results[0].failed + log.results[0].removed, 0);
    }
    EXPECT_EQ(CorvelaneTest::readBytes(dbPath()), before);
    fs::permissions(dbPath(), fs::perms::owner_read | fs::perms::owner_write);
}

TEST_F(LibraryServiceTest, TwoQuickRescansGiveOnePairAndThenANewScan)
{
    for (int i = 0; i < 20; ++i)
        addClip("library/clip.mkv", "c" + std::to_string(i) + ".mkv");
    LibraryService service;
    openService(service);
    ASSERT_TRUE(service.addFolder(videos));
    SignalLog log(service);
    service.rescan();
    // The state is set before rescan returns, not when the scan's work begins.
    EXPECT_TRUE(service.isScanning());
    // A rescan asked for during a scan neither stops it nor runs beside it, but is kept until the
    // first has finished.
    service.rescan();
    ASSERT_TRUE(waitUntil([&] { return log.results.size() >= 1; }));
    EXPECT_EQ(log.events, (std::vector<std::string>{"items", "finished"}));
    EXPECT_EQ(log.results[0].added, 20);
    EXPECT_TRUE(service.isScanning()) << "the pending rescan starts at once";
    ASSERT_TRUE(waitUntil([&] { return log.results.size() >= 2; }));
    EXPECT_EQ(log.events, (std::vector<std::string>{"items", "finished", "items", "finished"}));
    // The second scan meets the same 20 files, now stored, and counts them as unchanged instead of
    // adding them again.
    EXPECT_EQ(log.results[1].unchanged, 20);
    EXPECT_FALSE(service.isScanning());
    // The condition is never true, so this waits out the full 300 ms, time enough for an unwanted
    // third scan to show itself.
    waitUntil([] { return false; }, 300);
    EXPECT_EQ(log.results.size(), 2u);
}

TEST_F(LibraryServiceTest, DestroyingTheServiceMidScanEmitsNothingAfter)
{
    // So many clips make it likely that the scan is still at work after the 50 ms below.
    for (int i = 0; i < 200; ++i)
        addClip("library/clip.mkv", "c" + std::to_string(i) + ".mkv");
    auto service = std::make_unique<LibraryService>();
    openService(*service);
    ASSERT_TRUE(service->addFolder(videos));
    // The log must outlive the service, since its lists are read after the service is gone.
    auto log = std::make_shared<SignalLog>(*service);
    service->rescan();
    // A plain sleep runs no event loop, so signals queued for this thread are still undelivered
    // when the service is destroyed.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    service.reset();
    // Counted only after the destructor has returned: signals before that point are allowed, later
    // ones are not.
    const std::size_t heard = log->events.size() + log->thumbnails.size();
    waitUntil([] { return false; }, 500);
    EXPECT_EQ(log->events.size() + log->thumbnails.size(), heard);
}

TEST_F(LibraryServiceTest, TheThumbnailPhaseSavesACachedPictureAndSignalsIt)
{
    const fs::path clip = addClip("library/grey30.mkv", "grey.mkv");
    const fs::path posterClip = addClip("library/clip.mkv", "Movie.mkv");
    // These bytes are no picture. The poster is chosen by its name and kind of file, without being
    // decoded.
    CorvelaneTest::writeText(videos / "Movie-poster.jpg", "poster bytes");
    LibraryService service;
    openService(service);
    ASSERT_TRUE(service.addFolder(videos));
    SignalLog log(service);
    service.rescan();
    ASSERT_TRUE(waitUntil([&] { return log.thumbnails.size() >= 2; }));
    // The scan counts as finished by the time the pictures are in.
    EXPECT_FALSE(service.isScanning());
    ASSERT_EQ(log.results.size(), 1u);
    EXPECT_EQ(log.results[0].added, 2);

    const LibraryItem item = presentItem(service.itemByPath(clip), clip);
    EXPECT_TRUE(item.has_thumb);
    const QString cached = service.thumbnailPathFor(item);
    EXPECT_EQ(cached, qtPath(dir / "thumbs") + "/" + thumbnailFileName(item));
    const QImage image(cached, "BMP");
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.width(), 320);
    EXPECT_EQ(image.height(), 180);

    const LibraryItem poster = presentItem(service.itemByPath(posterClip), posterClip);
    // The poster beside the video takes precedence over the cached picture, which the next check
    // still finds in thumbs.
    EXPECT_EQ(service.thumbnailPathFor(poster), qtPath(videos / "Movie-poster.jpg"));
    EXPECT_TRUE(QFile::exists(qtPath(dir / "thumbs") + "/" + thumbnailFileName(poster)));
    EXPECT_EQ(readText(videos / "Movie-poster.jpg"), "poster bytes");
    // Any other name here would be something left behind by saving a picture, such as a temporary
    // file.
    for (const fs::path& entry : fs::directory_iterator(dir / "thumbs"))
        EXPECT_TRUE(entry.extension() == ".bmp" || entry.filename() == "version.txt") << entry;
}

// A link at a thumbnail's cache name (the data folder is outside the program's control) is
// replaced by the thumbnail; what it pointed at is never written.
TEST_F(LibraryServiceTest, ALinkAtACacheNameIsReplacedNotWrittenThrough)
{
    const fs::path clip = addClip("library/grey30.mkv", "grey.mkv");
    // A cache name depends on path, size and modification time. Filling in these three by hand
    // gives the name before the scan has stored the item, so the link can be waiting there.
    LibraryItem expected;
    expected.path = libraryPath(clip);
    expected.size = static_cast<std::int64_t>(fs::file_size(clip));
    std::error_code error;
    expected.mtime = platform::fileTimeSeconds(clip, error);
    ASSERT_FALSE(error);
    const fs::path precious = dir / "precious.txt";
    CorvelaneTest::writeText(precious, "keep me");
    LibraryService service;
    openService(service);
    const fs::path cacheName = dir / "thumbs" / thumbnailFileName(expected).toStdString();
    // The link can be made only after the open, which creates the thumbs folder.
    fs::create_symlink(precious, cacheName);
    ASSERT_TRUE(service.addFolder(videos));
    SignalLog log(service);
    service.rescan();
    ASSERT_TRUE(waitUntil([&] { return !log.thumbnails.empty(); }));
    EXPECT_EQ(readText(precious), "keep me");
    // The link itself has to be gone: a regular file at this name and the untouched text outside
    // together show that nothing was written through it.
    EXPECT_EQ(fs::symlink_status(cacheName).type(), fs::file_type::regular);
    EXPECT_EQ(QImage(qtPath(cacheName), "BMP").size(), QSize(320, 180));
}

// An item whose file became a FIFO (the scan walks only the watched folders; this one was played
// from elsewhere): a grab that opened it would block the scan thread, and the close that joins
// it, for ever. The next item still gets its thumbnail, and nobody opened the FIFO.
TEST_F(LibraryServiceTest, AnItemThatBecameAFifoIsNeverOpened)
{
    CorvelaneTest::TempDir elsewhere;
    CorvelaneTest::FifoFeeder fifo(elsewhere / "a.mkv", "junk");
    const fs::path clip = addClip("library/grey30.mkv", "b.mkv");
    LibraryService service;
    openService(service);
    LibraryItem played = CorvelaneTest::itemAt(libraryPath(elsewhere / "a.mkv"));
    played.title = "a";
    played.duration = 30.0;
    ASSERT_TRUE(service.database().upsertItem(played));
    // Only videos is watched, so the scan does not walk the FIFO's folder, and its item reaches
    // the thumbnail phase from the database alone.
    ASSERT_TRUE(service.addFolder(videos));
    SignalLog log(service);
    service.rescan();
    ASSERT_TRUE(waitUntil([&] { return !log.thumbnails.empty(); }));
    // The whole list is compared, so a signal for the FIFO's item would fail here too.
    EXPECT_EQ(log.thumbnails, std::vector<std::string>{libraryPath(clip)});
    EXPECT_EQ(fifo.readersFed(), 0);
    EXPECT_FALSE(service.itemByPath(elsewhere / "a.mkv")->has_thumb);
}

TEST_F(LibraryServiceTest, PostersAreFoundInTheirOrder)
{
    LibraryItem item;
    // No video of this name exists: the search needs only the path. Its stem is "Film.x", as only
    // the last extension is cut.
    item.path = libraryPath(videos / "Film.x.mkv");
    LibraryService service;
    openService(service);
    const QString cache = qtPath(dir / "thumbs") + "/" + thumbnailFileName(item);
    EXPECT_EQ(service.thumbnailPathFor(item), cache);
    // The names run from the lowest rank to the highest and none is removed, so each new file must
    // win over all before it; "Film.x-poster.jpg" comes first of all.
    for (const char* name : {"folder.png", "cover.png", "poster.png", "folder.jpg", "cover.jpg", "poster.jpg",
                             "Film.x.png", "Film.x.jpg", "Film.x-poster.jpg"}) {
        CorvelaneTest::writeText(videos / name, "image");
        EXPECT_EQ(service.thumbnailPathFor(item), qtPath(videos / name)) << name;
    }
}

// The pages open a poster on the GUI thread: a FIFO or a folder with a poster's name is none.
TEST_F(LibraryServiceTest, AFifoOrAFolderNamedLikeAPosterIsNone)
{
    LibraryItem item;
    item.path = libraryPath(videos / "Film.mkv");
    LibraryService service;
    openService(service);
    // The FIFO and the folder take the two names that rank highest in the previous test, so both
    // are met before any other.
    CorvelaneTest::FifoFeeder fifo(videos / "Film-poster.jpg");
    fs::create_directories(videos / "Film.jpg");
    EXPECT_EQ(service.thumbnailPathFor(item), qtPath(dir / "thumbs") + "/" + thumbnailFileName(item));
    CorvelaneTest::writeText(videos / "cover.jpg", "image");
    // An unusable entry is passed over without ending the search, so a lower-ranked cover is still
    // found.
    EXPECT_EQ(service.thumbnailPathFor(item), qtPath(videos / "cover.jpg"));
    EXPECT_EQ(fifo.readersFed(), 0);
}

// The name is the MD5 of the path bytes, then size and mtime as decimal texts, as md5sum sees it.
TEST(ThumbnailNames, AreTheMd5OfPathSizeAndTime)
{
    LibraryItem item;
    item.path = "/v/Été 'x'.mkv";
    item.size = 123456789;
    // A negative time shows that the sign goes into the hashed text, which ends in
    // "123456789-922337203685" with no separator added.
    item.mtime = -922337203685;
    const CorvelaneTest::CommandResult md5 = CorvelaneTest::runCommand(
        "printf '%s' " + CorvelaneTest::shellQuote(item.path + "123456789-922337203685") + " | md5sum");
    ASSERT_EQ(md5.exitCode, 0);
    // md5sum prints 32 hex digits and then a file name, so only the digits are taken.
    EXPECT_EQ(thumbnailFileName(item).toStdString(), md5.output.substr(0, 32) + ".bmp");
}

struct TargetCase {
    double duration;
    double target;
};

class ThumbnailTargets : public ::testing::TestWithParam<TargetCase> {};

TEST_P(ThumbnailTargets, TenPercentOfLongVideosElseThirty)
{
    EXPECT_DOUBLE_EQ(thumbnailTargetTime(GetParam().duration), GetParam().target);
}

// The limit lies at 60 seconds, which itself still counts as short: 60 gives 30 percent, 18, while
// 61 gives ten percent, 6.1. A length of zero or less gives the start.
INSTANTIATE_TEST_SUITE_P(Service, ThumbnailTargets,
                         ::testing::Values(TargetCase{30, 9}, TargetCase{7200, 720}, TargetCase{1, 0.3},
                                           TargetCase{60, 18}, TargetCase{61, 6.1}, TargetCase{0, 0},
                                           TargetCase{-5, 0}));

// Frame N of the grey clips has luma N (limited range), so the picture's grey tells its frame.
int frameIndexOf(const QImage& image)
{
    const int grey = qRed(image.pixel(image.width() / 2, image.height() / 2));
    // This maps full-range grey back to limited-range luma, 0 to 16 and 255 to 235. Darker luma is
    // clipped in the picture, so the frames 0 to 15 all read as 16.
    return static_cast<int>(std::lround(16 + grey * 219.0 / 255.0));
}

struct GrabCase {
    const char* fixture;
    double duration;
    int frame;
};

class ThumbnailGrabs : public ::testing::TestWithParam<GrabCase> {};

TEST_P(ThumbnailGrabs, ComeFromTheTargetPicture)
{
    // The counters are set back so that the numbers checked below come from this grab alone.
    platform::seam::resetThreadSeam();
    QImage image;
    ASSERT_TRUE(grabThumbnail(CorvelaneTest::fixture(GetParam().fixture), GetParam().duration, 320, 180, image, nullptr));
    ASSERT_EQ(image.format(), QImage::Format_RGB32);
    EXPECT_EQ(image.size(), QSize(320, 180));
    // A difference of 2 leaves room for rounding in the scaling and colour conversion.
    EXPECT_NEAR(frameIndexOf(image), GetParam().frame, 2);
    const platform::seam::ThreadCallCounts counts = platform::seam::threadCallCounts();
    EXPECT_EQ(counts.mmcssJoins, 0u) << "a thumbnail decoder never joins the playback task";
    EXPECT_GE(counts.priorityCalls, 2u);
}

// At 25 frames a second the target of a 30 s clip, 9 s, is frame 225. For 130 s it is 13 s, frame
// 325, whose luma wraps to 325 - 256 = 69. For 1 s it is 0.3 s, about frame 7, which reads as 16.
INSTANTIATE_TEST_SUITE_P(Service, ThumbnailGrabs,
                         ::testing::Values(GrabCase{"library/grey30.mkv", 30.0, 225},
                                           GrabCase{"library/grey130.mkv", 130.0, 325 % 256},
                                           GrabCase{"library/grey1.mkv", 1.0, 16}));

TEST(ThumbnailGrabbing, FallsBackToTheStartWhenTheTargetDoesNotDecode)
{
    CorvelaneTest::TempDir dir;
    const fs::path cut = dir / "cut.mkv";
    const std::vector<std::uint8_t> bytes = CorvelaneTest::readBytes(CorvelaneTest::fixture("library/grey30.mkv"));
    // Only the first sixth of the file is kept, so the target at 9 of 30 seconds lies beyond the
    // cut while the start still decodes.
    CorvelaneTest::writeBytes(cut, bytes.data(), bytes.size() / 6);
    QImage image;
    ASSERT_TRUE(grabThumbnail(cut, 30.0, 160, 90, image, nullptr));
    // The first frame reads as 16, the darkest value frameIndexOf can give; the picture at the
    // target would read as 225.
    EXPECT_NEAR(frameIndexOf(image), 16, 2);
}

TEST(ThumbnailGrabbing, RefusesBadSizesFilesAndStops)
{
    QImage image;
    const fs::path clip = CorvelaneTest::fixture("library/grey30.mkv");
    EXPECT_FALSE(grabThumbnail(clip, 30.0, 0, 180, image, nullptr));
    EXPECT_FALSE(grabThumbnail("/nonexistent/x.mkv", 30.0, 320, 180, image, nullptr));
    // The flag is up before the call, so a grab that would otherwise succeed has to give up.
    const std::atomic<bool> stop{true};
    EXPECT_FALSE(grabThumbnail(clip, 30.0, 320, 180, image, &stop));
    // None of the three refusals may leave anything in the caller's image.
    EXPECT_TRUE(image.isNull());
}

// Neither the stop flag nor FFmpeg's interrupt callback can end the open of a FIFO: only regular
// files are opened at all.
TEST(ThumbnailGrabbing, OpensOnlyRegularFiles)
{
    CorvelaneTest::TempDir dir;
    CorvelaneTest::FifoFeeder fifo(dir / "fifo.mkv", "junk");
    const fs::path link = dir / "link.mkv";
    fs::create_symlink(CorvelaneTest::fixture("library/grey30.mkv"), link);
    QImage image;
    // The flag stays down, so the refusals below come from the kind of file and not from a stop.
    const std::atomic<bool> stop{false};
    EXPECT_FALSE(grabThumbnail(dir / "fifo.mkv", 30.0, 320, 180, image, &stop));
    EXPECT_EQ(fifo.readersFed(), 0);
    // A character device can be opened without blocking but never ends; like the FIFO it is
    // refused for not being a regular file.
    EXPECT_FALSE(grabThumbnail("/dev/zero", 30.0, 320, 180, image, &stop));
    EXPECT_TRUE(image.isNull());
    EXPECT_TRUE(grabThumbnail(link, 30.0, 160, 90, image, &stop)) << "a link to a video is followed";
}

}  // namespace
