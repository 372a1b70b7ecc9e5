// The window over a library that is broken, write-protected or refuses a change: the banner says
// so where the pages alone would show an empty library, the page keys belong to the library
// pages' list, and the playlist bar keeps its buttons whole in a narrow window.
#include "tests/support/Fixtures.h"
#include "tests/support/WindowTestKit.h"

#include "library/database/LibraryDatabase.h"
#include "library/database/LibraryPath.h"
#include "library/pages/LibraryCards.h"
#include "library/pages/LibraryView.h"
#include "library/service/LibraryService.h"
#include "window/inspector/Inspector.h"
#include "window/main/MainWindow.h"

#include <QApplication>
#include <QInputDialog>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QSettings>
#include <QStackedWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <ostream>

using namespace CorvelaneVideo;
namespace fs = std::filesystem;

namespace {

const QString kDamaged = QStringLiteral("The library file is damaged. It was left as it is.");
const QString kReadOnly = QStringLiteral("The library file is read-only.");
const QString kNotChanged = QStringLiteral("The library could not be changed.");

fs::path dataFolderPath() { return qEnvironmentVariable("CORVELANE_DATA_DIR").toStdString(); }
fs::path libraryFile() { return dataFolderPath() / "library.db"; }

void runSql(const std::string& sql)
{
    sqlite3* raw = nullptr;
    ASSERT_EQ(sqlite3_open(libraryFile().c_str(), &raw), SQLITE_OK);
    char* message = nullptr;
    EXPECT_EQ(sqlite3_exec(raw, sql.c_str(), nullptr, nullptr, &message), SQLITE_OK) << (message ? message : "");
    sqlite3_free(message);
    sqlite3_close(raw);
}

// A healthy library holding ITEMS videos under the folder "/films", which it watches.
void makeLibrary(int items)
{
    LibraryDatabase db;
    std::string error;
    ASSERT_TRUE(db.open(libraryFile(), error)) << error;
    ASSERT_TRUE(db.addFolder("/films"));
    for (int i = 0; i < items; ++i) {
        LibraryItem item;
        item.path = libraryPath("/films/film " + std::to_string(100 + i) + ".mkv");
        item.title = "film " + std::to_string(100 + i);
        item.duration = 60.0;
        ASSERT_TRUE(db.upsertItem(item));
    }
}

// A library of its own per test, and the window over it made when the test says.
class LibraryWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        CorvelaneTest::startWithFreshSettings();
        removeLibrary();
    }
    void TearDown() override
    {
        window.reset();
        removeLibrary();
        QSettings().clear();
    }
    static void removeLibrary()
    {
        std::error_code error;
        fs::permissions(libraryFile(), fs::perms::owner_read | fs::perms::owner_write, error);
        fs::remove_all(libraryFile(), error);
    }
    void makeWindow()
    {
        window = std::make_unique<MainWindow>();
        window->show();
        QApplication::setActiveWindow(window.get());
        CorvelaneTest::waitUntil([&] { return QApplication::activeWindow() == window.get(); }, 2000);
    }
    QString bannerText() const { return window->banner->isHidden() ? QString() : window->banner->text(); }
    bool bannerIsError() const { return !window->banner->property("info").toBool(); }
    QListView* cards() const { return window->libraryView->findChild<QListView*>(); }
    QPushButton* pageButton(const QString& text) const
    {
        for (QPushButton* button : window->libraryView->findChildren<QPushButton*>())
            if (button->text() == text)
                return button;
        return nullptr;
    }

    CorvelaneTest::VirtualSound sound;
    std::unique_ptr<MainWindow> window;
};

struct BrokenCase {
    const char* name;
    std::function<void()> make;
    QString banner;
};

void PrintTo(const BrokenCase& c, std::ostream* out) { *out << c.name; }

class BrokenLibraries : public LibraryWindow, public ::testing::WithParamInterface<BrokenCase> {};

}  // namespace

// Before, only a line on standard error told of it, and the pages looked merely empty.
TEST_P(BrokenLibraries, AreSaidInTheBannerWhenTheWindowOpens)
{
    GetParam().make();
    makeWindow();
    EXPECT_EQ(bannerText(), GetParam().banner);
    EXPECT_TRUE(bannerIsError());
}

INSTANTIATE_TEST_SUITE_P(
    Window, BrokenLibraries,
    ::testing::Values(
        BrokenCase{"garbage", [] { CorvelaneTest::writeText(libraryFile(), std::string(4096, 'x')); }, kDamaged},
        BrokenCase{"truncated",
                   [] {
                       makeLibrary(300);
                       fs::resize_file(libraryFile(), 4096 * 3 + 10);
                   },
                   kDamaged},
        BrokenCase{"made by a newer version", [] { runSql("CREATE TABLE items(x); PRAGMA user_version = 2"); },
                   QStringLiteral("This library was made by a newer version of the player. Update the player to use it.")},
        BrokenCase{"write-protected",
                   [] {
                       makeLibrary(1);
                       fs::permissions(libraryFile(), fs::perms::owner_read | fs::perms::group_read);
                   },
                   kReadOnly}));

// Shown as it is, never written; the sentence comes again after each change the user asks for.
TEST_F(LibraryWindow, AWriteProtectedLibraryIsShownAndEveryChangeSaysSo)
{
    makeLibrary(3);
    const std::int64_t playlist = [] {
        LibraryDatabase db;
        std::string error;
        db.open(libraryFile(), error);
        return db.createPlaylist("Evening");
    }();
    fs::permissions(libraryFile(), fs::perms::owner_read | fs::perms::group_read);
    const std::vector<std::uint8_t> before = CorvelaneTest::readBytes(libraryFile());
    makeWindow();
    EXPECT_EQ(bannerText(), kReadOnly);
    window->showLibrary(true);
    EXPECT_EQ(cards()->model()->rowCount(), 3);
    const std::string film = libraryPath("/films/film 100.mkv");

    window->showMessage(QStringLiteral("something else"), 0);
    window->libraryView->addPathsToPlaylist(playlist, {QString::fromStdString(film)});
    EXPECT_EQ(bannerText(), kReadOnly);
    window->showMessage(QStringLiteral("something else"), 0);
    window->addToPlaylist(playlist, film);
    EXPECT_EQ(bannerText(), kReadOnly);
    window.reset();
    EXPECT_EQ(CorvelaneTest::readBytes(libraryFile()), before);
}

// The playlist made for an imported file goes again when its entries could not be stored.
TEST_F(LibraryWindow, AnImportTheLibraryRefusesLeavesNoEmptyPlaylistAndSaysSo)
{
    makeLibrary(1);
    runSql("CREATE TRIGGER refuse BEFORE INSERT ON playlist_items BEGIN SELECT RAISE(ABORT, 'database or disk is full'); END");
    const fs::path list = dataFolderPath() / "outing.m3u8";
    std::ofstream(list) << "/films/film 100.mkv\n/films/film 101.mkv\n";
    makeWindow();
    // The import is asked for at once; what it came to shows when it is done.
    EXPECT_TRUE(window->openFile(QString::fromStdString(list.string())));
    EXPECT_TRUE(CorvelaneTest::waitUntil([&] { return bannerText() == kNotChanged; }, 10000))
        << bannerText().toStdString();
    EXPECT_TRUE(window->library->database().playlists().empty());
    fs::remove(list);
}

// A paused film is not moved by them: on these pages they scroll the cards; on the player page
// they keep their table actions.
TEST_F(LibraryWindow, PageKeysOnTheLibraryPagesMoveItsCards)
{
    makeLibrary(80);
    makeWindow();
    window->showLibrary(true);
    ASSERT_TRUE(CorvelaneTest::waitUntil([&] { return cards()->hasFocus(); }, 3000));
    ASSERT_EQ(cards()->currentIndex().row(), 0);
    QTest::keyClick(cards(), Qt::Key_PageDown);
    EXPECT_GT(cards()->currentIndex().row(), 0);
    for (int i = 0; i < 3; ++i)
        QTest::keyClick(cards(), Qt::Key_PageDown);
    EXPECT_GT(cards()->verticalScrollBar()->value(), 0);
    EXPECT_EQ(window->pages->currentWidget(), window->libraryView);
    QTest::keyClick(cards(), Qt::Key_PageUp);
    QTest::keyClick(cards(), Qt::Key_PageDown);
    QTest::keyClick(cards(), Qt::Key_Home);
    EXPECT_EQ(cards()->currentIndex().row(), 0);
    EXPECT_EQ(cards()->verticalScrollBar()->value(), 0);

    const auto takenByTheWindow = [&](int key) {
        QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier);
        return static_cast<QObject*>(window.get())->eventFilter(cards(), &event);
    };
    for (const int key : {Qt::Key_PageUp, Qt::Key_PageDown, Qt::Key_Home})
        EXPECT_FALSE(takenByTheWindow(key)) << key;
    window->showPage(Sidebar::Playlists);
    for (const int key : {Qt::Key_PageUp, Qt::Key_PageDown, Qt::Key_Home})
        EXPECT_FALSE(takenByTheWindow(key)) << key;
    window->pages->setCurrentWidget(window->playerPage);
    for (const int key : {Qt::Key_PageUp, Qt::Key_PageDown, Qt::Key_Home})
        EXPECT_TRUE(takenByTheWindow(key)) << key;
}

// At the window's first size with the inspector and the file details open, the bar goes on in a
// second row and every button keeps its whole text.
TEST_F(LibraryWindow, ThePlaylistBarKeepsItsButtonsWholeInANarrowWindow)
{
    makeLibrary(2);
    makeWindow();
    window->library->database().createPlaylist("Evening");
    window->resize(1180, 720);
    window->togglePicturePanel();
    window->setDetailsVisible(true);
    window->showPage(Sidebar::Playlists);
    emit cards()->activated(cards()->model()->index(0, 0));
    QPushButton* back = pageButton(QStringLiteral("← Playlists"));
    ASSERT_NE(back, nullptr);
    ASSERT_TRUE(CorvelaneTest::waitUntil([&] { return back->isVisible(); }, 3000));
    QTest::qWait(200);
    QWidget* page = window->libraryView;
    for (QPushButton* button : back->parentWidget()->findChildren<QPushButton*>()) {
        if (!button->isVisible())
            continue;
        const QRect onPage(button->mapTo(page, QPoint(0, 0)), button->size());
        EXPECT_GE(button->width(), button->sizeHint().width()) << button->text().toStdString();
        EXPECT_LE(onPage.right(), page->width() - 1) << button->text().toStdString() << " is cut off";
    }
    EXPECT_GT(back->parentWidget()->height(), back->height() + 4) << "the bar wraps to a second row";
}

// From the player's menu: a name already taken is said so, a refused write only as refused.
TEST_F(LibraryWindow, ANewPlaylistTheLibraryRefusesNamesNoOtherCause)
{
    makeLibrary(1);
    const std::string film = libraryPath("/films/film 100.mkv");
    makeWindow();
    ASSERT_NE(window->library->database().createPlaylist("Evening"), 0);
    const auto answer = [](const QString& name) {
        CorvelaneTest::whenModalOpens([name](QWidget* dialog) {
            auto* input = qobject_cast<QInputDialog*>(dialog);
            ASSERT_NE(input, nullptr);
            input->setTextValue(name);
            input->accept();
        });
    };
    answer(QStringLiteral("EVENING"));
    window->newPlaylistWithCurrent(film);
    EXPECT_EQ(bannerText(), QStringLiteral("A playlist with this name already exists"));
    runSql("CREATE TRIGGER refuse BEFORE INSERT ON playlists BEGIN SELECT RAISE(ABORT, 'database or disk is full'); END");
    answer(QStringLiteral("Morning"));
    window->newPlaylistWithCurrent(film);
    EXPECT_EQ(bannerText(), kNotChanged);
    EXPECT_EQ(window->library->database().playlists().size(), 1u);
}
