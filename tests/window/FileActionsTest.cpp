// The window's file actions: deleting from disk (asked, the open file released first, the
// library entry gone only with the file), the fixed-drive rule, showing a file in its folder
// and copying its path. The drive table and the delete's faults come through the seams; the
// trash is the kit's HOME.
#include "tests/support/Fixtures.h"
#include "tests/support/WindowTestKit.h"

#include "library/database/LibraryDatabase.h"
#include "library/database/LibraryPath.h"
#include "library/pages/LibraryCards.h"
#include "library/pages/LibraryView.h"
#include "library/service/LibraryService.h"
#include "platform/files/TestSeam.h"
#include "platform/files/WinFiles.h"
#include "platform/shell/TestSeam.h"
#include "platform/text/Paths.h"
#include "window/main/MainWindow.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QLabel>
#include <QListView>
#include <QSettings>
#include <QStackedWidget>
#include <QTest>
#include <QUrl>

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <tuple>

using namespace CorvelaneVideo;
namespace fs = std::filesystem;

namespace {

const QString kRecycleHint =
    QStringLiteral("The file goes to the Recycle Bin. It also leaves the library and every playlist.");
const QString kNoRecycleHint = QStringLiteral(
    "This drive has no Recycle Bin: the file is deleted for good and cannot be restored. It also leaves the "
    "library and every playlist.");

QString q(const fs::path& path)
{
    return QString::fromStdString(path.string());
}

// The window on fresh settings, in a folder of the test's own whose "share" is a network
// share and the rest a fixed disk.
class FileActions : public ::testing::Test {
protected:
    // Seams, mount table and folders are ready before the window is made, and the old library file
    // is gone by then, so the window starts with an empty library and these drives.
    void SetUp() override
    {
        CorvelaneTest::startWithFreshSettings();
        platform::seam::resetFileSeam();
        platform::seam::resetShellSeam();
        // A library of this test's own.
        fs::remove(qEnvironmentVariable("CORVELANE_DATA_DIR").toStdString() + "/library.db");
        // The mount table below names folders by their full path, so links in the root are
        // resolved first.
        folder = fs::canonical(CorvelaneTest::windowTestRoot()) / "file-actions";
        fs::remove_all(folder);
        // A file of the same name left by an earlier case would satisfy the check that the delete
        // moved it here.
        fs::remove_all(trash());
        fs::create_directories(folder / "share");
        fs::create_directories(folder / "films");
        fs::create_directories(folder / "block");
        mountTable("");
        platform::seam::setBlockDeviceFolder(folder / "block");
        window = std::make_unique<MainWindow>();
        window->show();
    }
    // The window goes first, while the seams and the folder it works with still stand.
    void TearDown() override
    {
        window.reset();
        QSettings().clear();
        platform::seam::resetFileSeam();
        platform::seam::resetShellSeam();
        fs::remove_all(folder);
    }

    // Writes a table in the form of Linux's mountinfo: an ext4 root, the share as nfs4 below it,
    // then MORE, whose lines bring their own line ends.
    void mountTable(const std::string& more)
    {
        std::ofstream(folder / "mountinfo") << "20 1 254:0 / / rw,relatime - ext4 /dev/vda rw\n"
                                            << "30 20 0:50 / " << (folder / "share").string()
                                            << " rw,relatime - nfs4 server:/films rw\n"
                                            << more;
        // The stream above is a temporary and closes with its statement, so the table is complete
        // on disk here.
        platform::seam::setMountTable(folder / "mountinfo");
    }

    static fs::path trash() { return fs::path(qEnvironmentVariable("XDG_DATA_HOME").toStdString()) / "Trash"; }

    // Copies a real video, since some tests go on to open it in the player.
    fs::path clip(const fs::path& path)
    {
        fs::copy_file(CorvelaneTest::fixture("window/grey.mkv"), path, fs::copy_options::overwrite_existing);
        return path;
    }

    LibraryDatabase& database() { return window->library->database(); }

    // Reads the model behind the library page, so this is what the page shows, which can differ
    // from the database until a refresh.
    QStringList cardPaths()
    {
        QStringList paths;
        const QAbstractItemModel* model = window->libraryView->findChild<QListView*>()->model();
        for (int row = 0; row < model->rowCount(); ++row)
            paths << model->index(row, 0).data(PathRole).toString();
        return paths;
    }

    // Answers the next confirmation with its action button, or with Escape; keeps its texts.
    void answerNextConfirmation(bool accept)
    {
        // Has to be set up before the call that asks, because that call does not return until its
        // dialog is answered.
        CorvelaneTest::whenModalOpens([this, accept](QWidget* dialog) {
            // The texts are copied before the answer, while the dialog surely still exists.
            for (QLabel* label : dialog->findChildren<QLabel*>())
                dialogTexts << label->text();
            if (!accept) {
                QTest::keyClick(dialog, Qt::Key_Escape);
                return;
            }
            for (QAbstractButton* button : dialog->findChildren<QAbstractButton*>())
                if (button->text() == QStringLiteral("Delete")) {
                    // Leaves at once after the click: the dialog is finished, and the rest of the
                    // list points to its buttons.
                    button->click();
                    return;
                }
        });
    }

    // Declared before the window, so it is there when the window is made and outlives it.
    CorvelaneTest::VirtualSound sound;
    fs::path folder;
    std::unique_ptr<MainWindow> window;
    QStringList dialogTexts;
};

// What becomes of the delete: fixed goes to the trash, remote is deleted for good, failing is
// refused by the shell, and with statusError the file's status cannot be read although the file
// still exists.
enum class Drive { fixed, remote, failing, statusError };
// In the open cases the window holds the file that is deleted. In the other two it holds a
// different one, and cancelled also dismisses the question.
enum class Use { open, notOpen, cancelled };

class DeleteMatrix : public FileActions, public ::testing::WithParamInterface<std::tuple<Drive, Use>> {};

TEST_P(DeleteMatrix, AsksReleasesTheOpenFileAndForgetsOnlyWhatIsGone)
{
    const auto [drive, use] = GetParam();
    // A name with a pattern of its own, which a chained arg would fill with the reason.
    const std::string name = "Zo\u00eb %2 film.mkv";
    const QString qName = QString::fromStdString(name);
    const fs::path file = clip((drive == Drive::remote ? folder / "share" : folder / "films") / name);
    const fs::path other = clip(folder / "other.mkv");
    LibraryItem item;
    // The library, the playlists and the cards all know a file by this form of its path, so each
    // check below compares in the same form.
    item.path = libraryPath(file);
    item.title = "Zoe";
    item.duration = 8.0;
    ASSERT_TRUE(database().upsertItem(item));
    const std::int64_t playlist = database().createPlaylist("Keep");
    ASSERT_TRUE(database().addToPlaylist(playlist, {libraryPath(other), libraryPath(file)}));
    if (use == Use::open) {
        // The descriptor count proves that the player really holds the file, which gives the zero
        // at the moment of the delete its meaning.
        ASSERT_TRUE(window->openFile(q(file)));
        ASSERT_GT(platform::seam::openDescriptorsOn(file), 0);
    } else {
        ASSERT_TRUE(window->openFile(q(other)));
    }
    // The item went straight into the database, so the page has to read it again before its card
    // can be expected.
    window->libraryView->refresh();
    ASSERT_TRUE(cardPaths().contains(QString::fromStdString(libraryPath(file))));

    fs::path left = file;  // where the file is when it stays
    if (drive == Drive::failing)
        platform::seam::failNextDelete(platform::seam::DeleteFault::trashRefused);
    // An unreadable status is not proof that the file is gone, so the library must keep its entry.
    // This comes after openFile, which needs the path intact.
    if (drive == Drive::statusError) {
        // The folder turns into a link to itself: the file's status cannot be read.
        fs::rename(folder / "films", folder / "films.real");
        fs::create_directory_symlink("films", folder / "films");
        left = folder / "films.real" / name;
    }
    answerNextConfirmation(use != Use::cancelled);
    window->deleteFromDisk(q(file));

    EXPECT_TRUE(dialogTexts.contains(QStringLiteral("Delete “%1” from the disk?").arg(qName))) << dialogTexts.join('|').toStdString();
    EXPECT_TRUE(dialogTexts.contains(drive == Drive::remote ? kNoRecycleHint : kRecycleHint));
    const std::vector<platform::seam::ShellDelete> calls = platform::seam::shellDeletes();
    // Only a confirmed delete on a drive without a fault removes the file. The file, the library
    // item, the playlist entry and the card must then all agree with this one value.
    const bool gone = use != Use::cancelled && (drive == Drive::fixed || drive == Drive::remote);
    std::error_code error;
    EXPECT_EQ(fs::exists(left, error), !gone);
    EXPECT_EQ(database().itemByPath(file).has_value(), !gone);
    const std::vector<std::string> entries = database().playlistEntries(playlist);
    EXPECT_EQ(std::count(entries.begin(), entries.end(), libraryPath(file)), gone ? 0 : 1);
    EXPECT_EQ(cardPaths().contains(QString::fromStdString(libraryPath(file))), !gone);

    // A dismissed question must leave no trace: the shell is not called and the other video stays
    // open.
    if (use == Use::cancelled) {
        EXPECT_TRUE(calls.empty());
        EXPECT_EQ(window->currentPath, platform::pathToWide(other));
        EXPECT_NE(window->controller->state, PlaybackController::Closed);
        return;
    }
    // The seam notes the open descriptors at the time of the call, so zero shows that the player
    // let go before the shell was asked, not merely afterwards.
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].path, platform::pathToUtf16(file));
    EXPECT_EQ(calls[0].openDescriptors, 0);
    if (drive == Drive::fixed) {
        EXPECT_TRUE(fs::exists(trash() / "files" / name));
    }
    // A refused delete and an unreadable status end in the same message. The name contains %2,
    // which has to come through literally.
    const QString expected =
        drive == Drive::fixed    ? QStringLiteral("Moved to the Recycle Bin: %1").arg(qName)
        : drive == Drive::remote ? QStringLiteral("Deleted: %1").arg(qName)
                                 : QStringLiteral("Could not delete “%1”: Windows could not delete the file (it may be "
                                                  "in use by another program).")
                                       .arg(qName);
    EXPECT_EQ(window->banner->text(), expected);
    if (use == Use::open) {
        // Released, and it stays closed when the delete fails.
        EXPECT_TRUE(window->currentPath.empty());
        EXPECT_EQ(window->controller->state, PlaybackController::Closed);
        EXPECT_EQ(window->windowTitle(), QStringLiteral("Corvelane Video 2.2.0"));
        // The return to the library page is expected only after a delete that worked.
        if (gone) {
            EXPECT_EQ(window->pages->currentWidget(), window->libraryView);
        }
    } else {
        // Deleting one file must not disturb another that is open, whether the delete works or
        // not.
        EXPECT_EQ(window->currentPath, platform::pathToWide(other));
        EXPECT_NE(window->controller->state, PlaybackController::Closed);
    }
}

// Four drives by three uses make twelve runs.
INSTANTIATE_TEST_SUITE_P(Window, DeleteMatrix,
                         ::testing::Combine(::testing::Values(Drive::fixed, Drive::remote, Drive::failing,
                                                              Drive::statusError),
                                            ::testing::Values(Use::open, Use::notOpen, Use::cancelled)));

TEST_F(FileActions, OnlyAFixedLocalDriveHasARecycleBin)
{
    fs::create_directories(folder / "ram");
    fs::create_directories(folder / "stick");
    fs::create_directories(folder / "block" / "8:16");
    // The device number 8:16 ties this entry to the stick's row in the mount table. The row alone,
    // a vfat disk under /dev, would not show that the stick is removable.
    std::ofstream(folder / "block" / "8:16" / "removable") << "1\n";
    mountTable("31 20 0:51 / " + (folder / "ram").string() + " rw - tmpfs tmpfs rw\n" + "32 20 8:16 / " +
               (folder / "stick").string() + " rw - vfat /dev/sdb rw\n");
    platform::seam::setDriveType(u'C', win::DRIVE_FIXED);
    platform::seam::setDriveType(u'E', win::DRIVE_REMOVABLE);
    // Both kinds of path are covered. The films folder matches only the root mount, while ram,
    // share and stick match the root and their own mount, and there the nearer one has to decide.
    // Among the drive letters, D has no type set and counts as not fixed, as do network names,
    // relative paths and the empty path.
    const std::vector<std::pair<std::u16string, bool>> table = {
        {platform::pathToUtf16(folder / "films" / "film.mkv"), true},
        {platform::pathToUtf16(folder / "share" / "film.mkv"), false},
        {platform::pathToUtf16(folder / "ram" / "film.mkv"), false},
        {platform::pathToUtf16(folder / "stick" / "film.mkv"), false},
        {u"C:\\Films\\film.mkv", true},
        {u"E:\\film.mkv", false},
        {u"D:\\film.mkv", false},
        {u"\\\\server\\films\\film.mkv", false},
        {u"film.mkv", false},
        {u"", false},
    };
    for (const auto& [path, fixed] : table)
        EXPECT_EQ(isFixedLocalDrive(path), fixed) << QString::fromStdU16String(path).toStdString();
}

TEST_F(FileActions, ADeleteTheShellReportsAsFailedIsDoneWhenTheFileIsGone)
{
    const fs::path file = clip(folder / "films" / "film.mkv");
    // The shell reports a failure here although it removed the file. The outcome is judged by
    // whether the file still exists, so the user is told of success.
    platform::seam::failNextDelete(platform::seam::DeleteFault::failsAfterDeleting);
    answerNextConfirmation(true);
    window->deleteFromDisk(q(file));
    EXPECT_FALSE(fs::exists(file));
    EXPECT_EQ(window->banner->text(), QStringLiteral("Moved to the Recycle Bin: film.mkv"));
}

// The file is gone; the user also learns that the library still lists it.
TEST_F(FileActions, ADeleteTheLibraryRefusesToForgetIsSaidBesideTheDeletedFile)
{
    const fs::path file = clip(folder / "films" / "film.mkv");
    LibraryItem item;
    item.path = libraryPath(file);
    item.title = "film";
    ASSERT_TRUE(database().upsertItem(item));
    // The library refuses to forget the file, as a full disk would.
    sqlite3* raw = nullptr;
    ASSERT_EQ(sqlite3_open((qEnvironmentVariable("CORVELANE_DATA_DIR").toStdString() + "/library.db").c_str(), &raw),
              SQLITE_OK);
    // The trigger is stored in the database file, so it still applies after this connection closes
    // and makes the window's own DELETE on items fail.
    EXPECT_EQ(sqlite3_exec(raw, "CREATE TRIGGER refuse BEFORE DELETE ON items BEGIN SELECT RAISE(ABORT, 'full'); END",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(raw);
    answerNextConfirmation(true);
    window->deleteFromDisk(q(file));
    EXPECT_FALSE(fs::exists(file));
    // Both outcomes are told in one banner, the delete first and the library's refusal after it.
    EXPECT_EQ(window->banner->text(),
              QStringLiteral("Moved to the Recycle Bin: film.mkv The library could not be changed."));
    // Although the file was deleted, the banner is not marked as mere information.
    EXPECT_FALSE(window->banner->property("info").toBool());
}

// Reached by name as the desktop's handler of file addresses.
class UrlRecorder : public QObject {
    Q_OBJECT
public slots:
    void open(const QUrl& url) { urls << url; }

public:
    QList<QUrl> urls;
};

// Catches folder addresses in a recorder, so no real desktop program is started by these tests,
// and keeps PATH so that each test may change it.
class ShowInFolder : public FileActions {
protected:
    void SetUp() override
    {
        FileActions::SetUp();
        path = qgetenv("PATH");
        QDesktopServices::setUrlHandler(QStringLiteral("file"), &recorder, "open");
        file = folder / "films" / "film one.mkv";
        // The path is set directly and nothing is opened; the file does not even exist, as these
        // actions work on the path alone.
        window->currentPath = platform::pathToWide(file);
    }
    // The handler refers to the recorder, a member of this fixture, so it is removed before the
    // fixture goes. Handler and PATH both belong to the process.
    void TearDown() override
    {
        QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
        qputenv("PATH", path);
        FileActions::TearDown();
    }

    QByteArray path;
    UrlRecorder recorder;
    fs::path file;
};

TEST_F(ShowInFolder, StartsExplorerSelectingTheFile)
{
    fs::create_directories(folder / "bin");
    const fs::path explorer = folder / "bin" / "explorer.exe";
    // Stands in for Explorer: it writes each argument on a line of its own. The output gets its
    // final name by a rename once it is complete, so a waiting test never reads half of it.
    std::ofstream(explorer) << "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"" << (folder / "args.part").string()
                            << "\"\nmv \"" << (folder / "args.part").string() << "\" \"" << (folder / "args").string()
                            << "\"\n";
    fs::permissions(explorer, fs::perms::owner_all);
    // The new folder comes first so that this explorer.exe is found; the old PATH stays behind it
    // because the script needs mv.
    qputenv("PATH", QByteArray((folder / "bin").c_str()) + ':' + path);
    window->showInFolder();
    ASSERT_TRUE(CorvelaneTest::waitUntil([&] { return fs::exists(folder / "args"); }, 10000));
    std::ifstream in(folder / "args");
    std::string first, second, rest;
    std::getline(in, first);
    std::getline(in, second);
    EXPECT_EQ(first, "/select,");
    EXPECT_EQ(second, file.string());
    // Exactly two arguments are expected. The path contains a space and must still arrive as one.
    EXPECT_FALSE(std::getline(in, rest));
    EXPECT_TRUE(recorder.urls.isEmpty());
}

TEST_F(ShowInFolder, OpensTheFolderWhenExplorerCannotStart)
{
    // This folder was never created, so no explorer.exe can be found and the fallback has to open
    // the parent folder.
    qputenv("PATH", QByteArray((folder / "empty").c_str()));
    window->showInFolder();
    ASSERT_EQ(recorder.urls.size(), 1);
    EXPECT_EQ(recorder.urls[0], QUrl::fromLocalFile(q(folder / "films")));
}

// Explorer is missing; the desktop's handler then decides whether the folder shows. A handler
// that fails, at once or after it started, is told in the banner; one that works is not.
struct FolderHandlerCase {
    // Also becomes the name of the test run, so it may hold only letters and digits.
    const char* name;
    enum { QtRefuses, CannotStart, ExitsWith } handler;
    // Used by ExitsWith alone; the other two never get as far as an exit code.
    int exitCode;
    bool told;
};

class ShowInFolderWithoutExplorer : public ShowInFolder, public ::testing::WithParamInterface<FolderHandlerCase> {
protected:
    // A handler that writes the URL it got, then exits with CODE.
    fs::path handlerScript(int code)
    {
        // PATH leads nowhere in these tests, so the script names its shell by full path and uses
        // nothing but printf and exit, which common shells have built in.
        const fs::path script = folder / "handler";
        std::ofstream(script) << "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"" << (folder / "handler-args").string()
                              << "\"\nexit " << code << "\n";
        fs::permissions(script, fs::perms::owner_all);
        return script;
    }
    static constexpr const char* kNotShown = "The folder could not be shown.";
};

TEST_P(ShowInFolderWithoutExplorer, SaysSoWhenTheFolderCannotBeShown)
{
    const FolderHandlerCase& c = GetParam();
    qputenv("PATH", QByteArray((folder / "empty").c_str()));
    switch (c.handler) {
    case FolderHandlerCase::QtRefuses:
        // Qt's own launcher is all there is, and it finds nothing to run.
        QDesktopServices::setUrlHandler(QStringLiteral("file"), &recorder, "noSuchMethod");
        break;
    // The file no-handler is never created, so starting it fails.
    case FolderHandlerCase::CannotStart: platform::seam::scriptDesktopHandler(folder / "no-handler"); break;
    case FolderHandlerCase::ExitsWith: platform::seam::scriptDesktopHandler(handlerScript(c.exitCode)); break;
    }
    window->showInFolder();
    if (c.handler == FolderHandlerCase::ExitsWith) {
        ASSERT_TRUE(CorvelaneTest::waitUntil([&] { return fs::exists(folder / "handler-args"); }, 10000));
        std::ifstream in(folder / "handler-args");
        std::string argument;
        std::getline(in, argument);
        // The argument is parsed back into a URL, so the two are compared as URLs and not as
        // spelled.
        EXPECT_EQ(QUrl(QString::fromStdString(argument)), QUrl::fromLocalFile(q(folder / "films")));
    }
    // A handler's failure can come to light after showInFolder has returned, so the banner is
    // waited for. When none is expected, a fixed time passes before its absence is checked.
    if (c.told) {
        EXPECT_TRUE(CorvelaneTest::waitUntil([&] { return window->banner->isVisible(); }, 10000));
    } else {
        CorvelaneTest::waitUntil([] { return false; }, 500);  // the handler's end has been seen
    }
    EXPECT_EQ(window->banner->isVisible(), c.told);
    if (c.told) {
        EXPECT_EQ(window->banner->text(), kNotShown);
    }
}

// The two ExitsWith rows differ only in the exit code: 4 must be told and 0 must stay quiet,
// although both handlers received the folder.
INSTANTIATE_TEST_SUITE_P(
    Handlers, ShowInFolderWithoutExplorer,
    ::testing::Values(FolderHandlerCase{"QtRefuses", FolderHandlerCase::QtRefuses, 0, true},
                      FolderHandlerCase{"CannotStart", FolderHandlerCase::CannotStart, 0, true},
                      FolderHandlerCase{"FailsAfterStarting", FolderHandlerCase::ExitsWith, 4, true},
                      FolderHandlerCase{"ShowsTheFolder", FolderHandlerCase::ExitsWith, 0, false}),
    [](const ::testing::TestParamInfo<FolderHandlerCase>& info) { return std::string(info.param.name); });

TEST_F(ShowInFolder, CopyPathPutsTheAbsolutePathOnTheClipboard)
{
    window->copyFilePath();
    EXPECT_EQ(QApplication::clipboard()->text(), q(file));
    EXPECT_EQ(window->banner->text(), QStringLiteral("Full file path copied to clipboard."));
}

}  // namespace

#include "FileActionsTest.moc"
