/*
 * Checks the playlists side of LibraryView: the list of playlists, an open playlist, the context
 * menus, the dialogs for names and files, and import and export. The fixture adds the videos
 * folder and builds the view before the test body runs, so items seeded later show after
 * refresh(), a change of mode or itemsChanged. Menus and dialogs block their caller; their answers
 * are therefore set up first and run while the page waits. A last group makes database writes fail
 * through SQL triggers, or holds the write lock, and checks that the page reports it and stays
 * consistent.
 */
#include "library/pages/LibraryCards.h"
#include "library/pages/LibraryView.h"
#include "library/playlists/M3uFiles.h"
#include "tests/library/pages/PagesTestKit.h"
#include "tests/support/WindowTestKit.h"

#include <QDesktopServices>
#include <QFileDialog>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <fstream>

using namespace CorvelaneVideo;
using CorvelaneTest::SeedItem;

namespace {

// Unlike the fixture of the library page, the view exists from SetUp() on, with the service still
// empty.
class PlaylistsPage : public CorvelaneTest::PagesTest {
protected:
    void SetUp() override
    {
        PagesTest::SetUp();
        addVideosFolder();
        view = std::make_unique<LibraryView>(&service);
        view->resize(1200, 800);
    }
    void TearDown() override
    {
        // The view goes first, while the service it uses is alive and before the style sheet is
        // taken away.
        view.reset();
        PagesTest::TearDown();
    }
    LibraryDatabase& db() { return service.database(); }
    // Entries are plain paths and need not be in the library or on disk; several tests depend on
    // that. An id of 0 means the playlist was not created.
    std::int64_t playlist(const std::string& name, const std::vector<std::string>& entries)
    {
        const std::int64_t id = db().createPlaylist(name);
        EXPECT_NE(id, 0);
        EXPECT_TRUE(db().addToPlaylist(id, entries));
        return id;
    }
    QListView* cards() { return view->findChild<QListView*>(); }
    // Both labels are named "hint"; the status line is the first among the view's children and the
    // empty-page text the second.
    QLabel* status() { return view->findChildren<QLabel*>(QStringLiteral("hint")).at(0); }
    QLabel* empty() { return view->findChildren<QLabel*>(QStringLiteral("hint")).at(1); }
    QPushButton* button(const QString& text)
    {
        for (QPushButton* b : view->findChildren<QPushButton*>())
            if (b->text() == text)
                return b;
        return nullptr;
    }
    QModelIndex card(int row) { return cards()->model()->index(row, 0); }
    int rows() { return cards()->model()->rowCount(); }
    QStringList column(int role)
    {
        QStringList t;
        for (int row = 0; row < rows(); ++row)
            t << card(row).data(role).toString();
        return t;
    }
    // Emits the list's own signal, as Enter or a double click would. In the list of playlists this
    // opens the row; inside an open playlist it plays from that entry.
    void openPlaylist(int row) { emit cards()->activated(card(row)); }
    // Shows the window first, because a card has no valid rectangle until the list is laid out.
    // The point is in the viewport's coordinates, as showContextMenu() is given it.
    QPoint centreOf(int row)
    {
        view->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(view.get()));
        EXPECT_TRUE(CorvelaneTest::waitUntil([&] { return cards()->visualRect(card(row)).isValid(); }, 3000));
        return cards()->visualRect(card(row)).center();
    }
    // The menu texts of the card at ROW.
    QStringList menuOf(int row)
    {
        QStringList texts;
        const QPoint at = centreOf(row);
        // Capturing the local by reference works because showContextMenu() returns after the menu
        // has closed, when the probe has run.
        CorvelaneTest::whenMenuOpens([&](QMenu* menu) { texts = CorvelaneTest::menuTexts(menu); });
        view->showContextMenu(at);
        return texts;
    }
    // The step in MEANWHILE runs with the menu already open and before the action is triggered, so
    // a test can change the library under an open menu.
    void chooseInMenu(int row, const QString& text, const std::function<void()>& meanwhile = {})
    {
        const QPoint at = centreOf(row);
        bool found = false;
        CorvelaneTest::whenMenuOpens([&](QMenu* menu) {
            if (meanwhile)
                meanwhile();
            found = CorvelaneTest::triggerMenuAction(menu, text);
        });
        view->showContextMenu(at);
        EXPECT_TRUE(found) << text.toStdString();
    }

    std::unique_ptr<LibraryView> view;
};

// Must be called before the step that opens the input dialog, which blocks until it is answered.
void answerText(const QString& text)
{
    CorvelaneTest::whenModalOpens([text](QWidget* dialog) {
        auto* input = qobject_cast<QInputDialog*>(dialog);
        ASSERT_NE(input, nullptr);
        input->setTextValue(text);
        input->accept();
    });
}

// Closes the next modal dialog after collecting its texts into TEXTS.
void captureNextModal(QString* texts)
{
    CorvelaneTest::whenModalOpens([texts](QWidget* dialog) {
        // Texts of several labels are joined with "|", so callers look for a sentence with
        // contains(). TEXTS must live until the dialog has come.
        for (QLabel* label : dialog->findChildren<QLabel*>())
            *texts += label->text() + QLatin1Char('|');
        dialog->close();
    });
}

// Chooses FILE in the next file dialog; then collects the texts of a dialog that follows, when
// THEN is given.
void chooseFile(const std::filesystem::path& file, QString* then = nullptr)
{
    CorvelaneTest::whenModalOpens([file, then](QWidget* dialog) {
        auto* files = qobject_cast<QFileDialog*>(dialog);
        ASSERT_NE(files, nullptr);
        files->setDirectory(QString::fromStdString(file.parent_path().string()));
        auto* name = files->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        ASSERT_NE(name, nullptr);
        name->setText(QString::fromStdString(file.string()));
        // accept() is protected in QFileDialog and is therefore called by name.
        QMetaObject::invokeMethod(files, "accept");
        // A dialog that refused the choice must not hang the test.
        QTimer::singleShot(1000, files, [files] { files->reject(); });
        // Set up after the file dialog was accepted, so that it meets the dialog that follows and
        // not the file dialog itself.
        if (then)
            captureNextModal(then);
    });
}

}  // namespace

TEST_F(PlaylistsPage, ListOfPlaylistsCountsAndTexts)
{
    view->setMode(LibraryView::Playlists);
    EXPECT_EQ(status()->text(), QStringLiteral("0 playlists"));
    EXPECT_TRUE(cards()->isHidden());
    EXPECT_EQ(empty()->text(), QStringLiteral("No playlists yet.\nPress “New playlist…” or add videos with the right "
                                              "mouse button on a card in the library."));
    // isVisibleTo() tells whether the button would show if the view did; the view itself has not
    // been shown yet.
    EXPECT_TRUE(button("New playlist…")->isVisibleTo(view.get()));
    EXPECT_FALSE(button("← Playlists")->isVisibleTo(view.get()));

    seed({.name = "a.mkv", .duration = 60});
    seed({.name = "b.mkv", .duration = 90, .hasThumb = true});
    CorvelaneTest::writeImage(videos / "b.jpg", {32, 18}, Qt::red);
    // The entry "gone.mkv" is not in the library: it counts among the 3 videos but adds no time,
    // so the badge is 60 + 90 = 150 seconds, or 2:30. The picture comes from the first entry that
    // has one, here the third.
    playlist("Mine", {videoPath("gone.mkv"), videoPath("a.mkv"), videoPath("b.mkv")});
    view->refresh();
    EXPECT_EQ(status()->text(), QStringLiteral("1 playlist"));
    EXPECT_EQ(card(0).data(TitleRole).toString(), QStringLiteral("Mine"));
    EXPECT_EQ(card(0).data(DetailRole).toString(), QStringLiteral("3 videos"));
    EXPECT_EQ(card(0).data(BadgeRole).toString(), QStringLiteral("2:30"));
    EXPECT_EQ(card(0).data(ThumbnailRole).toString(), QString::fromStdString((videos / "b.jpg").string()));

    // With no entry known to the library there is neither a length nor a picture, so both roles
    // stay empty. The count reads "1 video" in the singular.
    playlist("Outside", {videoPath("gone.mkv")});
    view->refresh();
    EXPECT_EQ(status()->text(), QStringLiteral("2 playlists"));
    EXPECT_EQ(card(1).data(DetailRole).toString(), QStringLiteral("1 video"));
    EXPECT_EQ(card(1).data(BadgeRole).toString(), QString());
    EXPECT_EQ(card(1).data(ThumbnailRole).toString(), QString());
}

TEST_F(PlaylistsPage, OpenPlaylistEntriesInAndOutsideTheLibrary)
{
    seed({.name = "in.mkv", .duration = 600, .lastPosition = 60});
    // On disk but not in the database, which has to read differently from an entry whose file is
    // missing.
    std::ofstream(videos / "never scanned.mkv") << "x";
    playlist("Mix", {videoPath("in.mkv"), videoPath("missing_file.mkv"), videoPath("never scanned.mkv")});
    view->setMode(LibraryView::Playlists);
    openPlaylist(0);
    // Entries outside the library take their title from the file name, without the extension and
    // with "_" turned into a space.
    EXPECT_EQ(column(TitleRole), (QStringList{"in", "missing file", "never scanned"}));
    EXPECT_EQ(column(DetailRole), (QStringList{"H.264 · 1080p", "file not found", "not in the library"}));
    EXPECT_EQ(column(BadgeRole), (QStringList{"10:00", "", ""}));
    // 60 of 600 seconds. An entry outside the library returns no value at all for this role, not
    // 0.
    EXPECT_NEAR(card(0).data(ProgressRole).toDouble(), 0.1, 1e-9);
    EXPECT_FALSE(card(1).data(ProgressRole).isValid());
    EXPECT_EQ(status()->text(), QStringLiteral("Mix · 3 videos"));
    EXPECT_TRUE(button("← Playlists")->isVisibleTo(view.get()));
    EXPECT_FALSE(button("Import…")->isVisibleTo(view.get()));
}

TEST_F(PlaylistsPage, DeleteKeepsACurrentEntryAndTheRowCarriesOver)
{
    for (const char* name : {"a.mkv", "b.mkv", "c.mkv"})
        seed({.name = name});
    playlist("First", {videoPath("a.mkv")});
    playlist("Second", {videoPath("a.mkv"), videoPath("b.mkv"), videoPath("c.mkv")});
    view->setMode(LibraryView::Playlists);
    view->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
    // The second playlist is current when it is opened, and row 1 stays current among its three
    // entries.
    cards()->setCurrentIndex(card(1));
    openPlaylist(1);
    ASSERT_EQ(rows(), 3);
    EXPECT_EQ(cards()->currentIndex().row(), 1) << "the row number carries over";

    view->focusCards();
    ASSERT_TRUE(CorvelaneTest::waitUntil([&] { return cards()->hasFocus(); }, 3000));
    // Deleting the last of three rows leaves no row 2, so the current card becomes row 1, the new
    // last one.
    cards()->setCurrentIndex(card(2));
    QTest::keyClick(cards(), Qt::Key_Delete);
    EXPECT_EQ(column(TitleRole), (QStringList{"a", "b"}));
    EXPECT_EQ(cards()->currentIndex().row(), 1);

    button("← Playlists")->click();
    EXPECT_EQ(rows(), 2);
    EXPECT_EQ(cards()->currentIndex().row(), 1);
    // "First" has a single entry while the current row was 1. Delete still finds a current card,
    // so the row must have been brought down to 0.
    openPlaylist(0);
    view->focusCards();
    QTest::keyClick(cards(), Qt::Key_Delete);
    EXPECT_EQ(rows(), 0);
    EXPECT_FALSE(empty()->isHidden());
    EXPECT_EQ(empty()->text(),
              QStringLiteral("The playlist is empty.\nAdd videos with the right mouse button on a card in the library."));
    EXPECT_EQ(status()->text(), QStringLiteral("First · 0 videos"));
}

TEST_F(PlaylistsPage, PlayAllAndActivation)
{
    seed({.name = "a.mkv"});
    playlist("Empty", {});
    const std::int64_t full = playlist("Full", {videoPath("a.mkv"), videoPath("b.mkv")});
    view->setMode(LibraryView::Playlists);
    QSignalSpy plays(view.get(), &LibraryView::playlistPlayRequested);
    openPlaylist(0);
    // An empty playlist has nothing to play, so no request may be sent.
    button("Play all")->click();
    EXPECT_EQ(plays.count(), 0);
    button("← Playlists")->click();
    openPlaylist(1);
    button("Play all")->click();
    // The playlist is already open, so this activates its second entry and does not open the
    // second playlist. The request then carries the start index 1, where "Play all" sends 0.
    openPlaylist(1);
    ASSERT_EQ(plays.count(), 2);
    EXPECT_EQ(plays[0][0].toLongLong(), full);
    EXPECT_EQ(plays[0][1].toInt(), 0);
    EXPECT_EQ(plays[1][1].toInt(), 1);
}

TEST_F(PlaylistsPage, MenusByKindOfCard)
{
    seed({.name = "a.mkv"});
    playlist("P&Q", {videoPath("a.mkv")});
    view->refresh();
    EXPECT_EQ(menuOf(0), (QStringList{"Play", "Add to favorites", "Show in folder", "Add to playlist ▸", "-",
                                      "Remove from the list", "Delete from disk…"}));
    QStringList submenu;
    // Reads the submenu through its action, without opening it on the screen.
    CorvelaneTest::whenMenuOpens([&](QMenu* menu) {
        for (QAction* action : menu->actions())
            if (action->menu())
                submenu = CorvelaneTest::menuTexts(action->menu());
    });
    view->showContextMenu(centreOf(0));
    // Qt takes a single "&" in a menu text as the mark of a shortcut key, so the name "P&Q" must
    // be doubled to show as written. The number is the playlist's count of entries.
    EXPECT_EQ(submenu, (QStringList{"P&&Q  (1)", "-", "New playlist…"}));

    view->setMode(LibraryView::Playlists);
    EXPECT_EQ(menuOf(0), (QStringList{"Open", "Play all", "Delete playlist"}));
    openPlaylist(0);
    EXPECT_EQ(menuOf(0), (QStringList{"Play", "Move up", "Move down", "Add to playlist ▸", "Remove from playlist",
                                      "Delete from disk…"}));
}

TEST_F(PlaylistsPage, MenuActionsUseWhatTheyCapturedWhenOpened)
{
    seed({.name = "b.mkv"});
    seed({.name = "c.mkv"});
    view->refresh();
    QSignalSpy deletes(view.get(), &LibraryView::deleteFileRequested);
    // Meanwhile a scan adds a card before the one the menu was opened on.
    chooseInMenu(0, QStringLiteral("Delete from disk…"), [&] {
        // "a.mkv" becomes row 0 and pushes "b.mkv" to row 1 while the menu for row 0 is open. An
        // action that looked the row up again would name the wrong file.
        seed({.name = "a.mkv"});
        emit service.itemsChanged();
    });
    ASSERT_EQ(deletes.count(), 1);
    EXPECT_EQ(deletes[0][0].toString(), QString::fromStdString(videoPath("b.mkv")));

    // The cards are now a, b and c, so row 1 is "b.mkv" again.
    chooseInMenu(1, QStringLiteral("Add to favorites"));
    EXPECT_TRUE(card(1).data(FavoriteRole).toBool());
    EXPECT_TRUE(menuOf(1).contains(QStringLiteral("Remove from favorites")));

    CorvelaneTest::UrlCatcher catcher;
    chooseInMenu(2, QStringLiteral("Show in folder"));
    ASSERT_EQ(catcher.urls.size(), 1);
    // The folder that holds the video is opened, not the video, which would start a player.
    EXPECT_EQ(catcher.urls[0], QUrl::fromLocalFile(QString::fromStdString(videos.string())));

    // Takes the item out of the library alone; the file has to stay on disk.
    chooseInMenu(2, QStringLiteral("Remove from the list"));
    EXPECT_EQ(rows(), 2);
    EXPECT_TRUE(std::filesystem::exists(videos / "c.mkv"));
}

TEST_F(PlaylistsPage, NewPlaylistFromTheSubmenuAndNameTakenInAnyCase)
{
    seed({.name = "a.mkv"});
    view->refresh();
    // The blanks around the name must be trimmed before it is stored, and the card's video becomes
    // the first entry of the new playlist.
    answerText(QStringLiteral("  Evening  "));
    chooseInMenu(0, QStringLiteral("New playlist…"));
    ASSERT_EQ(db().playlists().size(), 1u);
    EXPECT_EQ(db().playlists()[0].name, "Evening");
    EXPECT_EQ(db().playlistEntries(db().playlists()[0].id), std::vector<std::string>{videoPath("a.mkv")});

    QString message;
    // Written out instead of using answerText(), because the capture of the following message has
    // to be set up after this dialog was accepted.
    CorvelaneTest::whenModalOpens([&](QWidget* dialog) {
        auto* input = qobject_cast<QInputDialog*>(dialog);
        ASSERT_NE(input, nullptr);
        input->setTextValue(QStringLiteral("EVENING"));
        input->accept();
        captureNextModal(&message);
    });
    view->setMode(LibraryView::Playlists);
    button("New playlist…")->click();
    // "EVENING" meets the stored "Evening", so names are compared without regard to case. The
    // message can be read right after click(), which has waited for both dialogs.
    EXPECT_TRUE(message.contains(QStringLiteral("A playlist with this name already exists."))) << message.toStdString();
    EXPECT_EQ(db().playlists().size(), 1u);
    EXPECT_EQ(rows(), 1);
}

TEST_F(PlaylistsPage, ExportThenImportRoundTripsTheEntries)
{
    seed({.name = "a.mkv", .duration = 61});
    const std::vector<std::string> entries = {videoPath("a.mkv"), videoPath("not here.mkv")};
    playlist("Outing", entries);
    view->setMode(LibraryView::Playlists);
    openPlaylist(0);
    const auto file = dir / "trip.m3u8";
    chooseFile(file);
    button("Export…")->click();
    ASSERT_TRUE(std::filesystem::exists(file));
    std::ifstream in(file);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The known video is exported with its 61 seconds and its title. For the entry outside the
    // library just the title at the end of the line is checked.
    EXPECT_NE(text.find("#EXTINF:61,a"), std::string::npos) << text;
    EXPECT_NE(text.find(",not here"), std::string::npos) << text;

    button("← Playlists")->click();
    // The same file twice: the first import takes the name "trip" from the file, and the second
    // must step aside to "trip (2)".
    for (const char* name : {"trip", "trip (2)"}) {
        chooseFile(file);
        button("Import…")->click();
        const QString shown = QString::fromLatin1(name) + QStringLiteral(" · 2 videos");
        // The import finishes after click() has returned and then opens the new playlist, so its
        // status line is waited for.
        EXPECT_TRUE(CorvelaneTest::waitUntil([&] { return status()->text() == shown; }, 10000))
            << status()->text().toStdString();
        button("← Playlists")->click();
    }
    const std::vector<PlaylistInfo> lists = db().playlists();
    ASSERT_EQ(lists.size(), 3u);
    // "Outing" is at index 0 and the imports follow it. Both must hold the same paths in the same
    // order, the missing file included.
    EXPECT_EQ(db().playlistEntries(lists[1].id), entries);
    EXPECT_EQ(db().playlistEntries(lists[2].id), entries);
}

TEST_F(PlaylistsPage, ImportOfAnOversizedFileSaysItHasNoEntries)
{
    const auto file = dir / "huge.m3u";
    {
        std::ofstream out(file);
        const std::string line = "/videos/clip.mkv\n";
        // Goes on until the size is past maxPlaylistFileBytes: at exactly the limit one more line
        // is still written. The inner scope closes the stream, so the whole file is on disk before
        // the import.
        for (std::size_t written = 0; written <= maxPlaylistFileBytes; written += line.size())
            out << line;
    }
    view->setMode(LibraryView::Playlists);
    QString message;
    chooseFile(file, &message);
    button("Import…")->click();
    EXPECT_TRUE(CorvelaneTest::waitUntil([&] { return !message.isEmpty(); }, 10000));
    EXPECT_TRUE(message.contains(QStringLiteral("The file has no entries."))) << message.toStdString();
    // The file is refused as a whole. No part of it may be taken over, and no empty playlist may
    // stay behind.
    EXPECT_TRUE(db().playlists().empty());
}


namespace {

// What the user asks of the playlists page, each made to fail by a trigger that refuses its write
// as a full disk would.
enum class Change { addToPlaylist, newPlaylist, rename, deletePlaylist, moveDown, removeEntry, deleteKey, import };

// The refusal goes straight into the trigger's SQL after "BEFORE", so it must have the form of an
// operation, ON and a table.
struct RefusedCase {
    const char* name;
    Change change;
    const char* refusal;  // the write the trigger refuses
};

// GoogleTest finds this by argument lookup and prints it for a failed case, instead of the bytes
// of the struct.
void PrintTo(const RefusedCase& c, std::ostream* out) { *out << c.name << ", refused: " << c.refusal; }

class RefusedChanges : public PlaylistsPage, public ::testing::WithParamInterface<RefusedCase> {};

// Any modal that opens meanwhile is closed and its texts kept; none may name a cause.
void keepModalTexts(QString* texts)
{
    CorvelaneTest::whenModalOpens([texts](QWidget* dialog) {
        for (QLabel* label : dialog->findChildren<QLabel*>())
            *texts += label->text() + QLatin1Char('|');
        dialog->close();
    }, 400);
}

}  // namespace

TEST_P(RefusedChanges, SayTheLibraryCouldNotBeChangedAndChangeNothing)
{
    const RefusedCase& c = GetParam();
    seed({.name = "a.mkv"});
    seed({.name = "b.mkv"});
    seed({.name = "c.mkv"});
    const std::vector<std::string> entries = {videoPath("a.mkv"), videoPath("b.mkv")};
    // Made before the trigger exists, which would otherwise refuse these very inserts in several
    // cases.
    const std::int64_t id = playlist("Evening", entries);
    const auto file = dir / "outing.m3u";
    std::ofstream(file) << videoPath("a.mkv") << "\n" << videoPath("c.mkv") << "\n";
    sql(std::string("CREATE TRIGGER refuse BEFORE ") + c.refusal +
        " BEGIN SELECT RAISE(ABORT, 'database or disk is full'); END");
    QSignalSpy failed(view.get(), &LibraryView::changeFailed);
    QString dialogs;
    switch (c.change) {
    case Change::addToPlaylist:
        view->refresh();
        // "c.mkv" is the one video not yet in the playlist. The menu text carries the present
        // count of entries, hence "(2)".
        chooseInMenu(2, QStringLiteral("Evening  (2)"));
        break;
    case Change::newPlaylist:
        view->setMode(LibraryView::Playlists);
        CorvelaneTest::whenModalOpens([&](QWidget* dialog) {
            qobject_cast<QInputDialog*>(dialog)->setTextValue(QStringLiteral("Morning"));
            qobject_cast<QInputDialog*>(dialog)->accept();
            // Set up once the name has been accepted, so a message box that follows is caught and
            // not the input dialog.
            keepModalTexts(&dialogs);
        });
        button("New playlist…")->click();
        break;
    case Change::rename:
        view->setMode(LibraryView::Playlists);
        openPlaylist(0);
        CorvelaneTest::whenModalOpens([&](QWidget* dialog) {
            qobject_cast<QInputDialog*>(dialog)->setTextValue(QStringLiteral("Night"));
            qobject_cast<QInputDialog*>(dialog)->accept();
            keepModalTexts(&dialogs);
        });
        button("Rename")->click();
        break;
    case Change::deletePlaylist:
        view->setMode(LibraryView::Playlists);
        openPlaylist(0);
        CorvelaneTest::clickInNextModal(QStringLiteral("Delete"));
        button("Delete playlist")->click();
        // The page may not leave the playlist for the list before the deletion has succeeded.
        EXPECT_EQ(status()->text(), QStringLiteral("Evening · 2 videos")) << "the playlist stays open";
        break;
    case Change::moveDown:
        view->setMode(LibraryView::Playlists);
        openPlaylist(0);
        chooseInMenu(0, QStringLiteral("Move down"));
        break;
    case Change::removeEntry:
        view->setMode(LibraryView::Playlists);
        openPlaylist(0);
        chooseInMenu(0, QStringLiteral("Remove from playlist"));
        break;
    case Change::deleteKey:
        view->setMode(LibraryView::Playlists);
        openPlaylist(0);
        cards()->setCurrentIndex(card(1));
        // Calls the slot behind the key directly, so the window needs neither to be shown nor to
        // have the focus.
        view->removeCurrentEntry();
        break;
    case Change::import:
        view->setMode(LibraryView::Playlists);
        chooseFile(file, &dialogs);
        button("Import…")->click();
        break;
    }
    // The condition is never true, so this simply runs the event loop for half a second. The
    // import reports its failure later than click(), and a dialog that comes late would show up
    // here.
    CorvelaneTest::waitUntil([] { return false; }, 500);
    EXPECT_EQ(failed.count(), 1);
    EXPECT_TRUE(dialogs.isEmpty()) << "a sentence that names another cause: " << dialogs.toStdString();
    // Each change must have been reported exactly once by now, whichever way it was asked for. The
    // trigger goes before the state is compared.
    sql("DROP TRIGGER refuse");
    const std::vector<PlaylistInfo> lists = db().playlists();
    // The import is refused at its entries, when the playlist's own row may already be written.
    // That row has to be undone with them, or a second playlist would show here.
    ASSERT_EQ(lists.size(), 1u) << "an imported playlist without its entries stayed";
    EXPECT_EQ(lists[0].name, "Evening");
    // The order counts too: a refused "Move down" must leave a before b.
    EXPECT_EQ(db().playlistEntries(id), entries);
}

// The refused write is not always the obvious one. Moving an entry is stopped at an INSERT, so the
// entries are written anew, and a half-done move would lose some. Deleting a playlist is stopped
// at its entries, so its row in playlists must survive as well.
INSTANTIATE_TEST_SUITE_P(Pages, RefusedChanges,
                         ::testing::Values(RefusedCase{"add to playlist", Change::addToPlaylist, "INSERT ON playlist_items"},
                                           RefusedCase{"new playlist", Change::newPlaylist, "INSERT ON playlists"},
                                           RefusedCase{"rename", Change::rename, "UPDATE ON playlists"},
                                           RefusedCase{"delete playlist", Change::deletePlaylist, "DELETE ON playlist_items"},
                                           RefusedCase{"move down", Change::moveDown, "INSERT ON playlist_items"},
                                           RefusedCase{"remove from playlist", Change::removeEntry, "DELETE ON playlist_items"},
                                           RefusedCase{"Delete key", Change::deleteKey, "DELETE ON playlist_items"},
                                           RefusedCase{"import", Change::import, "INSERT ON playlist_items"}));

// Past the first or the last entry there is nothing to change: no refusal is said.
TEST_F(PlaylistsPage, MovingPastEitherEndIsNoRefusal)
{
    seed({.name = "a.mkv"});
    const std::int64_t id = playlist("Evening", {videoPath("a.mkv"), videoPath("b.mkv")});
    view->setMode(LibraryView::Playlists);
    openPlaylist(0);
    QSignalSpy failed(view.get(), &LibraryView::changeFailed);
    // The first entry cannot go up nor the second of two go down. Both actions are in the menu and
    // can be chosen, but they must neither write nor report a failure.
    chooseInMenu(0, QStringLiteral("Move up"));
    chooseInMenu(1, QStringLiteral("Move down"));
    EXPECT_EQ(failed.count(), 0);
    EXPECT_EQ(db().playlistEntries(id), (std::vector<std::string>{videoPath("a.mkv"), videoPath("b.mkv")}));
}

// Narrower than its buttons, the bar goes on in a second row; every button keeps its whole text.
TEST_F(PlaylistsPage, ThePlaylistBarWrapsRatherThanCutItsButtons)
{
    playlist("Evening", {videoPath("a.mkv")});
    // As the player shows the page.
    view->setFilterButtonsVisible(false);
    view->setBackButtonVisible(false);
    view->setMode(LibraryView::Playlists);
    openPlaylist(0);
    view->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
    QPushButton* first = button("← Playlists");
    QWidget* bar = first->parentWidget();
    // The reference height, taken at the fixture's width of 1200, where the buttons fit in one
    // row.
    const int oneRow = bar->height();
    const int narrowest = view->minimumSizeHint().width();
    // Makes sure that 500 is above the minimum width; otherwise the window could not take that
    // size and the wait in the loop would fail.
    ASSERT_LT(narrowest, 500);
    for (const int width : {1200, 500, narrowest}) {
        view->resize(width, 700);
        ASSERT_TRUE(CorvelaneTest::waitUntil([&] { return view->width() == width; }, 3000));
        // Lets pending layout requests run, so the buttons are measured at their new places.
        QCoreApplication::processEvents();
        int bottom = 0;
        for (QPushButton* b : bar->findChildren<QPushButton*>()) {
            if (!b->isVisible())
                continue;
            const QRect inView(b->mapTo(view.get(), QPoint(0, 0)), b->size());
            // A button narrower than its size hint would cut its text.
            EXPECT_GE(b->width(), b->sizeHint().width()) << b->text().toStdString() << " at " << width;
            // Keeps the page's margin of 24 pixels free at the right edge.
            EXPECT_LE(inView.right(), view->width() - 24) << b->text().toStdString() << " at " << width;
            EXPECT_LE(b->geometry().bottom(), bar->height()) << b->text().toStdString() << " at " << width;
            // Ends up as the lowest edge of all visible buttons, in the view's coordinates, for
            // the comparison with the top of the cards.
            bottom = std::max(bottom, inView.bottom());
        }
        EXPECT_LT(bottom, cards()->mapTo(view.get(), QPoint(0, 0)).y()) << "the cards start below the bar";
        if (width == 1200)
            EXPECT_EQ(bar->height(), oneRow);
        else
            EXPECT_GT(bar->height(), oneRow) << width;
    }
}

// The file is read and written away from the page: while the library file is held by another
// writer the import waits, and the page goes on answering (a timer fires, the page is still the
// list); once it is let go the playlist opens with every line of the file.
TEST_F(PlaylistsPage, ABigImportLeavesThePageAnswering)
{
    const auto file = dir / "big.m3u";
    {
        std::ofstream out(file);
        for (int i = 0; i < 100000; ++i)
            out << "/videos/clip " << i << ".mkv\n";
    }
    view->setMode(LibraryView::Playlists);
    sqlite3* writer = nullptr;
    ASSERT_EQ(sqlite3_open((dir / "data" / "library.db").string().c_str(), &writer), SQLITE_OK);
    // Its commit may wait for a moment while the import opens its own connection.
    sqlite3_busy_timeout(writer, 10000);
    // Takes SQLite's write lock at once, not at the first write, so the import cannot write until
    // the COMMIT below.
    ASSERT_EQ(sqlite3_exec(writer, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    chooseFile(file);
    button("Import…")->click();
    bool fired = false;
    // A timer of 0 fires when the event loop next turns. If the page waited for the lock on this
    // thread, it could not fire.
    QTimer::singleShot(0, [&] { fired = true; });
    EXPECT_TRUE(CorvelaneTest::waitUntil([&] { return fired; }, 2000));
    EXPECT_EQ(status()->text(), QStringLiteral("0 playlists")) << "nothing shown before the import is written";
    EXPECT_FALSE(button("Import…")->isHidden()) << "still the list of playlists";
    // Releases the lock, after which the waiting import can write and open its playlist.
    EXPECT_EQ(sqlite3_exec(writer, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(writer);
    EXPECT_TRUE(CorvelaneTest::waitUntil(
        [&] { return status()->text() == QStringLiteral("big · 100000 videos"); }, 20000))
        << status()->text().toStdString();
    EXPECT_EQ(rows(), 100000);
    // The file counts from 0, so the last of 100000 rows is clip 99999. These paths are not in the
    // library and are listed all the same.
    EXPECT_EQ(card(99999).data(PathRole).toString(), QStringLiteral("/videos/clip 99999.mkv"));
}

