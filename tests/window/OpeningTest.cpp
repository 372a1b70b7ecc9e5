/*
 * Drives a real MainWindow through opening files, importing and playing playlists, resuming,
 * finding neighbours and counting down to the next file. The fixture gives each test fresh
 * settings, a folder of its own and a new window; the helpers put clips and playlist files on disk
 * and rows into the library. Imports and the neighbour walk finish after the call that starts them
 * has returned, so the tests wait for a visible effect before they check the outcome. Two tests
 * stand a little apart: one sorts library items directly, the other reads elapsedMs from several
 * threads.
 */
#include "tests/support/Fixtures.h"
#include "tests/support/WindowTestKit.h"

#include "library/database/LibraryDatabase.h"
#include "library/database/LibraryPath.h"
#include "library/pages/LibraryView.h"
#include "library/pages/WelcomeView.h"
#include "library/service/LibraryService.h"
#include "platform/sysinfo/ProcessHeap.h"
#include "platform/text/Paths.h"
#include "ui/controls/ControlBar.h"
#include "window/main/MainWindow.h"
#include "window/main/NaturalOrder.h"

#include <QLabel>
#include <QLocale>
#include <QSettings>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <atomic>
#include <fstream>
#include <future>
#include <thread>
#include <vector>

using namespace CorvelaneVideo;
namespace fs = std::filesystem;

namespace {

// Owns what a test needs, from the sound device to the window. Tests read and set the window's own
// state directly, so they can begin in the middle of a flow, such as a countdown, without playing
// a file to its end.
class Opening : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Has to come before the window is built, so that the window starts from the fresh
        // settings.
        CorvelaneTest::startWithFreshSettings();
        // The folder is named after the running test, so tests do not see each other's files;
        // removing it first clears what an aborted run may have left.
        folder = CorvelaneTest::windowTestRoot() / ::testing::UnitTest::GetInstance()->current_test_info()->name();
        fs::remove_all(folder);
        fs::create_directories(folder);
        window = std::make_unique<MainWindow>();
    }
    void TearDown() override
    {
        // The window goes first: anything it stores while closing is then cleared with the
        // settings, and its files are closed before the folder is removed.
        window.reset();
        QSettings().clear();
        fs::remove_all(folder);
    }

    // A copy of the grey clip under NAME in the test's folder.
    fs::path clip(const std::string& name)
    {
        const fs::path path = folder / name;
        // NAME may contain subfolders; they are created here, as copy_file does not create them.
        fs::create_directories(path.parent_path());
        fs::copy_file(CorvelaneTest::fixture("window/grey.mkv"), path, fs::copy_options::overwrite_existing);
        return path;
    }

    // Writes TEXT under NAME in the test's folder, which must exist already, unlike clip, which
    // creates parents.
    fs::path textFile(const std::string& name, const std::string& text)
    {
        const fs::path path = folder / name;
        // Binary mode keeps the line ends as given. The temporary stream closes at the end of the
        // statement, so the text is on disk before the path is returned.
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }

    static QString q(const fs::path& path) { return QString::fromStdString(path.string()); }

    // The window's own database object, so a row added by a test is seen by the window's next
    // query without a reload.
    LibraryDatabase& database() { return window->library->database(); }

    // Adds a library row without looking at the disk, so a test can list files that do not exist.
    void addItem(const fs::path& path, const std::string& title)
    {
        LibraryItem item;
        // Stored in the library's form of a path; a raw path could fail to match what the window
        // looks up.
        item.path = libraryPath(path);
        item.title = title;
        item.duration = 8.0;
        // In a helper a failed ASSERT returns from the helper alone; the test is marked as failed
        // but runs on.
        ASSERT_TRUE(database().upsertItem(item));
    }

    // Names in the order the database lists them, which tests sort first where the order does not
    // matter.
    std::vector<std::string> playlistNames()
    {
        std::vector<std::string> names;
        for (const PlaylistInfo& playlist : database().playlists())
            names.push_back(playlist.name);
        return names;
    }

    // A hidden banner reads as empty, whatever text its label still holds. isHidden looks at the
    // label's own flag, so this works although the fixture never shows the window.
    QString bannerText() const { return window->banner->isHidden() ? QString() : window->banner->text(); }

    // Declared before the window, hence destroyed after it, even if TearDown did not get to reset
    // the window.
    CorvelaneTest::VirtualSound sound;
    fs::path folder;
    std::unique_ptr<MainWindow> window;
};

}  // namespace

TEST_F(Opening, PlaylistFilesAreKnownByTheirEndingInAnyCase)
{
    // The playlist ending stands in the middle of the name here; the last ending decides, so this
    // opens as a video and makes no playlist.
    const fs::path media = clip("movie.m3u8.mkv");
    EXPECT_TRUE(window->openFile(q(media)));
    EXPECT_EQ(window->windowTitle(), "movie.m3u8.mkv — Corvelane Video 2.2.0");
    EXPECT_TRUE(playlistNames().empty());

    const fs::path list = textFile("MOVIE.M3U8", "#EXTM3U\n" + clip("one.mkv").string() + "\n");
    EXPECT_TRUE(window->openFile(q(list)));
    // openFile returns before the import is through, so the first queued file has to be waited
    // for.
    ASSERT_TRUE(CorvelaneTest::waitUntil([&] { return window->currentPath == (folder / "one.mkv").wstring(); }, 10000));
    EXPECT_EQ(playlistNames(), std::vector<std::string>{"MOVIE"});
    EXPECT_EQ(window->playQueue.size(), 1u);

    // The import is asked for at once; what it came to shows when it is done.
    EXPECT_TRUE(window->openFile(q(textFile("a.M3u", "#EXTM3U\n"))));
    // A list with a header but no entries is still accepted by openFile; the outcome arrives in
    // the banner, and the playlist count below stays at one.
    EXPECT_TRUE(CorvelaneTest::waitUntil([&] { return bannerText() == "The playlist “a.M3u” has no entries."; }, 10000))
        << bannerText().toStdString();
    EXPECT_EQ(playlistNames().size(), 1u);
}

// Going through a folder file by file: each playback goes with the next open, its threads and
// file handles with it, and the heap is compacted at each open.
TEST_F(Opening, FilesOpenedOneAfterAnotherLeaveNoThreadOrHandleBehind)
{
    // Counts the process's open descriptors. The iterator's own descriptor is counted too, but
    // equally in both readings, so it cancels out in the comparison.
    const auto handles = [] {
        int n = 0;
        for ([[maybe_unused]] const auto& entry : fs::directory_iterator("/proc/self/fd"))
            ++n;
        return n;
    };
    const auto openAndPlay = [&](int i) {
        ASSERT_TRUE(window->openFile(q(clip("walk " + std::to_string(i) + ".mkv"))));
        // Waits until playback has moved on, so that the threads and files of this playback exist
        // before the next open replaces them.
        EXPECT_TRUE(CorvelaneTest::waitUntil([&] { return window->controller->position() > 0.2; }, 5000));
    };
    // Three opens come before the baseline, so that what is set up once and kept is not taken for
    // a leak.
    for (int i = 0; i < 3; ++i)
        openAndPlay(i);
    const int threads = CorvelaneTest::threadCount();
    const int files = handles();
    const int compactions = platform::seam::heapCompactions();
    for (int i = 3; i < 10; ++i)
        openAndPlay(i);
    // At most, not equal: a thread still ending when the baseline was taken may be gone by now.
    EXPECT_LE(CorvelaneTest::threadCount(), threads);
    EXPECT_LE(handles(), files);
    // Files 3 to 9 are seven opens, each adding one compaction.
    EXPECT_EQ(platform::seam::heapCompactions(), compactions + 7);
}

// The previous and next files are looked for on the library's job thread: with that thread held,
// a playlist plays and the window answers, the buttons waiting for the walk; once let go, the
// walk over 2000 missing entries finds the next file.
TEST_F(Opening, TheNeighbourWalkLeavesTheWindowAnswering)
{
    const fs::path first = clip("first.mkv");
    const fs::path last = clip("last.mkv");
    std::vector<std::string> entries{libraryPath(first)};
    // None of these exist, so the walk from the first file has to pass 2000 entries before it
    // reaches the last.
    for (int i = 0; i < 2000; ++i)
        entries.push_back(libraryPath(folder / ("gone " + std::to_string(i) + ".mkv")));
    entries.push_back(libraryPath(last));
    const std::int64_t id = database().createPlaylist("Long");
    ASSERT_TRUE(database().replacePlaylistEntries(id, entries));
    QToolButton* next = nullptr;
    QToolButton* previous = nullptr;
    // The buttons are found by their accessible names; a changed name ends the test at the
    // assertion below instead of at a null pointer.
    for (QToolButton* button : window->controlBar->findChildren<QToolButton*>()) {
        if (button->accessibleName() == "Next (comes with the playlist)")
            next = button;
        if (button->accessibleName() == "Previous (comes with the playlist)")
            previous = button;
    }
    ASSERT_TRUE(next && previous);

    std::promise<void> release;
    // A shared future can be copied, which keeps the lambda that captures it copyable. Should an
    // assertion end the test early, the promise's destructor makes the future ready, so the job is
    // let go before TearDown.
    std::shared_future<void> held = release.get_future().share();
    // Queued ahead of playPlaylist, so the neighbour walk has to line up behind it.
    window->library->runJob<int>([held](LibraryDatabase&) { held.wait(); return 0; }, window.get(), [](int) {});
    ASSERT_TRUE(window->playPlaylist(id, 0));
    bool fired = false;
    // A zero timer fires only when the event loop turns, so its firing while the job is held shows
    // that the GUI thread is not blocked.
    QTimer::singleShot(0, [&] { fired = true; });
    EXPECT_TRUE(CorvelaneTest::waitUntil([&] { return fired; }, 2000));
    // Must be checked before the release; afterwards the walk could finish at any moment.
    EXPECT_FALSE(next->isEnabled()) << "the walk waits behind the held job";
    release.set_value();
    EXPECT_TRUE(CorvelaneTest::waitUntil([&] { return next->isEnabled(); }, 10000));
    // The open file is entry 0, so nothing comes before it.
    EXPECT_FALSE(previous->isEnabled());
    EXPECT_EQ(window->neighbourFile(+1), platform::pathToWide(last));
}

// A playlist file is read and written away from the window: while another writer holds the
// library file the import waits, and the window answers (a timer fires, nothing has changed);
// once the file is let go the playlist plays from its first file on disk.
TEST_F(Opening, AnImportLeavesTheWindowAnswering)
{
    const fs::path playing = clip("b.mkv");
    std::string text;
    // With the one real file added below this makes 100001 entries, the queue size expected at the
    // end: missing files are kept in the queue and skipped when playing.
    for (int i = 0; i < 100000; ++i)
        text += (folder / ("missing " + std::to_string(i) + ".mkv")).string() + "\n";
    text += playing.string() + "\n";
    const fs::path list = textFile("Big.m3u", text);

    sqlite3* writer = nullptr;
    // The test opens the database file itself, as a second connection beside the window's.
    const fs::path library = fs::path(qEnvironmentVariable("CORVELANE_DATA_DIR").toStdString()) / "library.db";
    ASSERT_EQ(sqlite3_open(library.string().c_str(), &writer), SQLITE_OK);
    // Its commit may wait for a moment while the import opens its own connection.
    sqlite3_busy_timeout(writer, 10000);
    // IMMEDIATE takes the write lock at once, without a write of its own, so the import cannot
    // commit until this transaction ends.
    ASSERT_EQ(sqlite3_exec(writer, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    EXPECT_TRUE(window->openFile(q(list)));
    bool fired = false;
    QTimer::singleShot(0, [&] { fired = true; });
    EXPECT_TRUE(CorvelaneTest::waitUntil([&] { return fired; }, 2000));
    // Still empty because the import is held up; a path here would mean it had not waited for the
    // lock.
    EXPECT_TRUE(window->currentPath.empty());
    // Gives the lock back; what follows depends on the import going on by itself.
    EXPECT_EQ(sqlite3_exec(writer, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(writer);
    ASSERT_TRUE(CorvelaneTest::waitUntil([&] { return window->currentPath == playing.wstring(); }, 20000));
    EXPECT_EQ(playlistNames(), std::vector<std::string>{"Big"});
    EXPECT_EQ(window->playQueue.size(), 100001u);
}

// The second import is asked for without waiting for the first, so the free name has to be chosen
// when the playlist is stored, not when it is requested. The names are sorted, as the listing
// order is not what is tested.
TEST_F(Opening, ImportingOneFileTwiceNumbersTheSecondPlaylist)
{
    const fs::path list = textFile("Mix.m3u", clip("a.mkv").string() + "\n");
    EXPECT_TRUE(window->importPlaylistFile(q(list)));
    EXPECT_TRUE(window->importPlaylistFile(q(list)));
    EXPECT_TRUE(CorvelaneTest::waitUntil([&] { return playlistNames().size() == 2; }, 10000));
    std::vector<std::string> names = playlistNames();
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"Mix", "Mix (2)"}));
}

// A failed open must leave the running file in place: title, path and page stay, and the error
// goes to the banner. The reason after the colon is not compared.
TEST_F(Opening, AMissingFileKeepsTitleAndPathOfTheOpenOne)
{
    const fs::path media = clip("grey.mkv");
    ASSERT_TRUE(window->openFile(q(media)));
    EXPECT_FALSE(window->openFile(q(folder / "gone.mkv")));
    EXPECT_TRUE(bannerText().startsWith("Could not open “gone.mkv”: ")) << bannerText().toStdString();
    EXPECT_EQ(window->windowTitle(), "grey.mkv — Corvelane Video 2.2.0");
    EXPECT_EQ(window->currentPath, media.wstring());
    EXPECT_EQ(window->pages->currentWidget(), window->playerPage);
}

// The play state and stream choice have to be stored before openFile, which reads them while
// opening. Position 6.0 of 8.0 seconds shows as 0:06 in the banner, and the stored -1 comes back
// as the selected subtitle track.
TEST_F(Opening, ARememberedFileResumesWithItsSubtitleChoice)
{
    const fs::path media = clip("grey.mkv");
    addItem(media, "Grey");
    ASSERT_TRUE(database().savePlayState(media, 6.0, 8.0));
    ASSERT_TRUE(database().saveStreamChoice(media, -1, -1));
    ASSERT_TRUE(window->openFile(q(media)));
    EXPECT_EQ(bannerText(), "Resuming at 0:06 · Home to start over");
    EXPECT_EQ(window->controller->selectedSubtitleTrack, -1);
    // Half a second below the stored 6.0, which leaves room for a seek that lands a little early.
    EXPECT_TRUE(CorvelaneTest::waitUntil([&] { return window->controller->position() >= 5.5; }, 5000))
        << window->controller->position();
    EXPECT_FALSE(window->opening);
}

// Nothing is opened here and no file exists on disk: the library rows and currentPath are enough
// for neighbourFile, as the queue is empty. The rows in bc and b/sub would sort between 2 and 10
// if folders were not kept apart.
TEST_F(Opening, NeighboursFollowNaturalOrderWithinTheFolderOnly)
{
    const fs::path shows = folder / "b";
    const fs::path two = shows / "Episode 2.mkv";
    const fs::path three = shows / "episode 3.mkv";
    const fs::path ten = shows / "Episode 10.mkv";
    addItem(ten, "Episode 10");
    addItem(two, "Episode 2");
    addItem(folder / "bc" / "Episode 2b.mkv", "elsewhere");
    addItem(folder / "b" / "sub" / "Episode 2a.mkv", "deeper");
    window->currentPath = two.wstring();
    // Episode 3 is not in the library yet, so 10 follows 2; once it is added, the next call finds
    // it.
    EXPECT_EQ(window->neighbourFile(+1), ten.wstring());
    EXPECT_TRUE(window->neighbourFile(-1).empty());
    addItem(three, "Episode 3");
    EXPECT_EQ(window->neighbourFile(+1), three.wstring());
    window->currentPath = three.wstring();
    EXPECT_EQ(window->neighbourFile(-1), two.wstring());
    EXPECT_EQ(window->neighbourFile(+1), ten.wstring());
    window->currentPath = (folder / "b" / "not in the library.mkv").wstring();
    // A file of the same folder has no neighbours as long as the library does not hold it.
    EXPECT_TRUE(window->neighbourFile(+1).empty());
}

// Sorting may not lean on the user's locale: under the C locale, too, 10 must come after 3, and
// the lower-case name between 2 and 10. The default locale is process-wide, so it is put back
// before the checks.
TEST_F(Opening, NaturalOrderHoldsUnderTheCLocale)
{
    const QLocale before;
    QLocale::setDefault(QLocale::c());
    std::vector<LibraryItem> items(4);
    const char* paths[] = {"/m/Episode 10.mkv", "/m/episode 3.mkv", "/m/Episode 2.mkv", "/m/Episode 1.mkv"};
    for (std::size_t i = 0; i < items.size(); ++i)
        items[i].path = paths[i];
    sortByNaturalPath(items.begin(), items.end());
    QLocale::setDefault(before);
    EXPECT_EQ(items[0].path, "/m/Episode 1.mkv");
    EXPECT_EQ(items[1].path, "/m/Episode 2.mkv");
    EXPECT_EQ(items[2].path, "/m/episode 3.mkv");
    EXPECT_EQ(items[3].path, "/m/Episode 10.mkv");
}

TEST_F(Opening, APlaylistSkipsMissingFilesBothWays)
{
    const fs::path media = clip("third.mkv");
    const std::int64_t id = database().createPlaylist("Gaps");
    ASSERT_NE(id, 0);
    ASSERT_TRUE(database().addToPlaylist(
        id, {libraryPath(folder / "first.mkv"), libraryPath(folder / "second.mkv"), libraryPath(media)}));
    // Three entries have the indexes 0 to 2, so 3 is out of range and refused.
    EXPECT_FALSE(window->playPlaylist(id, 3));
    // Entries 0 and 1 are missing, so starting at 0 ends up at entry 2. Going back from there
    // finds no file either, since the same two are passed over.
    EXPECT_TRUE(window->playPlaylist(id, 0));
    EXPECT_EQ(window->currentPath, media.wstring());
    EXPECT_TRUE(window->neighbourFile(-1).empty());
    EXPECT_TRUE(window->neighbourFile(+1).empty());

    const std::int64_t empty = database().createPlaylist("Nothing here");
    ASSERT_TRUE(database().addToPlaylist(empty, {libraryPath(folder / "first.mkv")}));
    // With no file left to play the call returns false and the banner gives the reason.
    EXPECT_FALSE(window->playPlaylist(empty, 0));
    EXPECT_EQ(bannerText(), "The playlist has no file that can be opened.");
}

TEST_F(Opening, AutoNextCountsDownAndOpensTheNextFile)
{
    const fs::path first = clip("Part 1.mkv");
    const fs::path second = clip("Part 2.mkv");
    addItem(first, "Part one");
    addItem(second, "Part two");
    ASSERT_TRUE(window->openFile(q(first)));
    // Called directly, which saves playing the clip to its end. The banner names the next file by
    // its library title, not its file name.
    window->startAutoNext();
    EXPECT_TRUE(window->autoNextTimer.isActive());
    EXPECT_EQ(bannerText(), "Next: Part two — in 5 s · Esc to cancel");
    EXPECT_TRUE(CorvelaneTest::waitUntil([&] { return bannerText().contains("in 4 s"); }, 3000));
    // The countdown starts at 5 seconds; the limit of 9 leaves time for opening the file as well.
    EXPECT_TRUE(CorvelaneTest::waitUntil([&] { return window->currentPath == second.wstring(); }, 9000));
    EXPECT_FALSE(window->autoNextTimer.isActive());
}

TEST_F(Opening, ASeekCancelsTheCountdownAndOffStartsNone)
{
    const fs::path first = clip("Part 1.mkv");
    addItem(first, "Part one");
    addItem(clip("Part 2.mkv"), "Part two");
    ASSERT_TRUE(window->openFile(q(first)));
    window->startAutoNext();
    ASSERT_TRUE(window->autoNextTimer.isActive());
    // Ends the countdown completely: the timer stops, the chosen path is dropped and the banner is
    // hidden, so nothing can open the file later.
    window->runAction(5);
    EXPECT_FALSE(window->autoNextTimer.isActive());
    EXPECT_TRUE(window->autoNextPath.empty());
    EXPECT_EQ(bannerText(), "");

    window->autoNext = false;
    // The next file is still there, so the setting alone keeps the countdown from starting.
    window->startAutoNext();
    EXPECT_FALSE(window->autoNextTimer.isActive());
}

TEST_F(Opening, TheSecondHalfOfADoubleClickIsNotASecondRequest)
{
    // None of the paths opens, so every request the window takes shows its error anew.
    auto taken = [&](auto emitRequest, const char* path) {
        // Clears the banner first, so that a text found afterwards comes from this request.
        window->showError(QString());
        emitRequest(QString::fromUtf8(path));
        return !bannerText().isEmpty();
    };
    auto fromLibrary = [&](const QString& path) { emit window->libraryView->playRequested(path); };
    auto fromStart = [&](const QString& path) { emit window->startPage->playRequested(path); };
    // The same path again straight away is dropped, while a different path is taken at once, so b
    // right after a still counts. Both pages are covered, as each has its own signal.
    EXPECT_TRUE(taken(fromLibrary, "/m/a.mkv"));
    EXPECT_FALSE(taken(fromLibrary, "/m/a.mkv"));
    EXPECT_TRUE(taken(fromLibrary, "/m/b.mkv"));
    EXPECT_TRUE(taken(fromStart, "/m/c.mkv"));
    EXPECT_FALSE(taken(fromStart, "/m/c.mkv"));
}

TEST(ElapsedMs, OneClockForEveryThreadThatNeverGoesBack)
{
    std::vector<std::thread> threads;
    // Atomic because eight threads may set it.
    std::atomic<bool> backwards{false};
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&] {
            // Each thread compares with its own previous reading; equal values are fine, as many
            // calls fall within one millisecond.
            std::int64_t last = elapsedMs();
            for (int i = 0; i < 2000; ++i) {
                const std::int64_t now = elapsedMs();
                if (now < last)
                    backwards = true;
                last = now;
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_FALSE(backwards);
    EXPECT_GE(elapsedMs(), 0);
}

// Names outside ASCII travel between the window's wide strings and paths whole (building a path
// from a wide string directly throws for them).
TEST_F(Opening, NamesOutsideAsciiOpenAndFindTheirNeighbours)
{
    // In C++20 a u8 literal consists of char8_t, which does not convert to std::string; the cast
    // hands over the same UTF-8 bytes.
    const fs::path first = clip(reinterpret_cast<const char*>(u8"Épisode 1 — café.mkv"));
    const fs::path second = clip(reinterpret_cast<const char*>(u8"Épisode 2 日本.mkv"));
    addItem(first, "one");
    addItem(second, "two");
    const std::int64_t id = database().createPlaylist("Accents");
    ASSERT_TRUE(database().addToPlaylist(id, {libraryPath(first), libraryPath(second)}));
    EXPECT_TRUE(window->playPlaylist(id, 0));
    EXPECT_EQ(window->currentPath, platform::pathToWide(first));
    EXPECT_EQ(window->neighbourFile(+1), platform::pathToWide(second));

    // Without a queue the neighbours come from the library's folder, which has to give the same
    // answer as the playlist did.
    window->playQueue.clear();
    EXPECT_EQ(window->neighbourFile(+1), platform::pathToWide(second));
    window->currentPath = platform::pathToWide(second);
    EXPECT_EQ(window->neighbourFile(-1), platform::pathToWide(first));

    const fs::path list = textFile(reinterpret_cast<const char*>(u8"liste été.m3u"), second.string() + "\n");
    EXPECT_TRUE(window->importPlaylistFile(QString::fromStdString(list.string())));
    // The queue was emptied above, so a size of one shows that the import has arrived.
    EXPECT_TRUE(CorvelaneTest::waitUntil([&] { return window->playQueue.size() == 1; }, 10000));
    // The playlist takes the file's name without its ending, accents included.
    EXPECT_EQ(playlistNames().back(), reinterpret_cast<const char*>(u8"liste été"));
    EXPECT_EQ(window->playQueue, std::vector<std::string>{libraryPath(second)});
    EXPECT_EQ(window->currentPath, platform::pathToWide(second));
}
