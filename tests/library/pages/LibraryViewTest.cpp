/*
 * Drives a real LibraryView over a LibraryService whose database is seeded directly, and checks
 * what the page shows and emits: card roles, the sentence on an empty page, filters, layout, keys,
 * signals and pixels of the grabbed widget. A test fills the database, calls makeView(), and adds
 * showView() where focus, geometry or a real window matters. Rows seeded once the view exists
 * reach it through itemsChanged or refresh(). The parameterised suites hold tables of cases for
 * one body; the plain tests walk through a sequence of steps on one view.
 */
#include "library/pages/LibraryCards.h"
#include "library/pages/LibraryView.h"
#include "tests/library/pages/PagesTestKit.h"
#include "tests/support/WindowTestKit.h"

#include <QComboBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QListView>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include "library/scan/TestSeam.h"

#include <filesystem>

using namespace CorvelaneVideo;
using CorvelaneTest::SeedItem;

namespace {

// The view lives in this class and the service in its base, so the view is destroyed first and
// cannot outlive the service it points to.
class LibraryPage : public CorvelaneTest::PagesTest {
protected:
    // Left to the test rather than done in SetUp, so rows and folders added before the call are
    // there when the view first loads.
    void makeView()
    {
        view = std::make_unique<LibraryView>(&service);
        view->resize(1200, 800);
    }
    // A failed ASSERT here returns from this helper alone: the test is marked as failed, but its
    // body goes on.
    void showView()
    {
        view->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
    }
    QListView* cards() { return view->findChild<QListView*>(); }
    // The status line and the empty-page text share the object name "hint" and are told apart by
    // their order among the view's children. Another label of that name found before them would
    // shift both.
    QLabel* status() { return view->findChildren<QLabel*>(QStringLiteral("hint")).at(0); }
    QLabel* empty() { return view->findChildren<QLabel*>(QStringLiteral("hint")).at(1); }
    QLineEdit* search() { return view->findChild<QLineEdit*>(); }
    // Compares the whole text, so it also tells which of two texts a button has at the moment.
    // Hidden buttons are found too, and null means that no button has the text.
    QPushButton* button(const QString& text)
    {
        for (QPushButton* b : view->findChildren<QPushButton*>())
            if (b->text() == text)
                return b;
        return nullptr;
    }
    // Read from the model in row order, so cards scrolled out of sight count and a comparison
    // checks the order along with the filter.
    QStringList titles()
    {
        QStringList t;
        for (int row = 0; row < cards()->model()->rowCount(); ++row)
            t << cards()->model()->index(row, 0).data(TitleRole).toString();
        return t;
    }
    QModelIndex card(int row) { return cards()->model()->index(row, 0); }

    std::unique_ptr<LibraryView> view;
};

}  // namespace

// The expected line is UTF-8 and must be read with fromUtf8, because it holds "·" and sometimes
// "×".
struct LabelCase {
    const char* vcodec;
    int width, height;
    const char* detail;
};

class DetailLines : public ::testing::TestWithParam<LabelCase> {};

TEST_P(DetailLines, CodecAndResolutionByHeight)
{
    const LabelCase c = GetParam();
    LibraryItem item;
    item.vcodec = c.vcodec;
    item.width = c.width;
    item.height = c.height;
    EXPECT_EQ(cardDetailLine(item), QString::fromUtf8(c.detail));
}

// At a width of 1920 the label follows the height: 800 gives 720p, 1000 gives 1080p, 1999 gives 2K
// and 2000 gives 4K. A height of 699 reaches no label and shows 1280×699. Codec names match by
// exact case: "h264" becomes H.264, while "H264" is treated like the unknown "wmv3" and just put
// in capitals. A width of 0 leaves nothing after the dot.
INSTANTIATE_TEST_SUITE_P(Pages, DetailLines,
                         ::testing::Values(LabelCase{"h264", 1920, 1080, "H.264 · 1080p"},
                                           LabelCase{"hevc", 2560, 1440, "H.265 · 2K"},
                                           LabelCase{"av1", 3840, 2160, "AV1 · 4K"},
                                           LabelCase{"vp9", 1920, 800, "VP9 · 720p"},
                                           LabelCase{"mpeg4", 720, 576, "MPEG-4 · 720×576"},
                                           LabelCase{"mpeg2video", 1280, 699, "MPEG-2 · 1280×699"},
                                           LabelCase{"h264", 0, 1080, "H.264 · "},
                                           LabelCase{"wmv3", 1920, 1000, "WMV3 · 1080p"},
                                           LabelCase{"H264", 1920, 1999, "H264 · 2K"},
                                           LabelCase{"", 1920, 2000, " · 4K"}));

struct ResumeCase {
    double duration, position, fraction;
};

class ResumeFractions : public ::testing::TestWithParam<ResumeCase> {};

TEST_P(ResumeFractions, OnlyStrictlyInProgress)
{
    const ResumeCase c = GetParam();
    LibraryItem item;
    item.duration = c.duration;
    item.last_position = c.position;
    EXPECT_DOUBLE_EQ(resumeFraction(item), c.fraction);
}

// Both ends are excluded: positions 5 and 95 of 100 give 0, while 5.5 gives 0.055 and 94.9 gives
// 0.949. A duration of 0 must give 0, not a division by zero.
INSTANTIATE_TEST_SUITE_P(Pages, ResumeFractions,
                         ::testing::Values(ResumeCase{100, 5, 0}, ResumeCase{100, 95, 0}, ResumeCase{100, 50, 0.5},
                                           ResumeCase{0, 50, 0}, ResumeCase{100, 5.5, 0.055}, ResumeCase{100, 94.9, 0.949}));

// One state of an empty library and the sentence expected for it. The mode is the number handed to
// setMode().
struct EmptyCase {
    bool folders;
    bool scanning;
    const char* search;
    int mode;
    const char* text;
};

class EmptyTexts : public LibraryPage, public ::testing::WithParamInterface<EmptyCase> {};

// No item is seeded in these cases, so the cards stay hidden and the status counts 0 whichever
// sentence applies.
TEST_P(EmptyTexts, FirstThatApplies)
{
    const EmptyCase c = GetParam();
    if (c.folders)
        addVideosFolder();
    makeView();
    view->setMode(c.mode);
    search()->setText(QString::fromLatin1(c.search));
    if (c.scanning) {
        // rescan() returns while the scan still runs. updateStatus() then makes the page read that
        // state at once, before the event loop can deliver the scan's end.
        service.rescan();
        view->updateStatus();
    }
    EXPECT_EQ(empty()->text(), QString::fromUtf8(c.text));
    // The view is not shown here, so isVisible() would be false for every child. isHidden() reads
    // the child's own flag and works without a window.
    EXPECT_FALSE(empty()->isHidden());
    EXPECT_TRUE(cards()->isHidden());
    EXPECT_EQ(status()->text(), c.scanning ? QStringLiteral("0 videos · scanning…") : QStringLiteral("0 videos"));
    EXPECT_EQ(button("Refresh")->isEnabled(), c.folders && !c.scanning);
    // Let the scan finish before the fixture takes away the service and the temporary folder it
    // works on.
    if (c.scanning) {
        ASSERT_TRUE(CorvelaneTest::waitUntil([&] { return !service.isScanning(); }, 10000));
    }
}

// The order of precedence, from the rows: having no folder wins over a search and over the
// favourites mode, a running scan wins over the search "x", and a search without a match wins over
// the text of mode 4. After these the mode picks its own sentence, and modes 2 and 5 share one.
INSTANTIATE_TEST_SUITE_P(
    Pages, EmptyTexts,
    ::testing::Values(
        EmptyCase{false, false, "", 0, "Nothing here yet.\nPress “Add folder…” and choose a folder with videos."},
        EmptyCase{false, false, "x", 3 + 1, "Nothing here yet.\nPress “Add folder…” and choose a folder with videos."},
        EmptyCase{true, true, "x", 0, "Looking for videos…"},
        EmptyCase{true, false, "zzz", 4, "Nothing found."},
        EmptyCase{true, false, "", 4, "No favorites yet.\nRight click a video and choose “Add to favorites”."},
        EmptyCase{true, false, "", 2, "Nothing has been played yet."},
        EmptyCase{true, false, "", 5, "Nothing has been played yet."},
        EmptyCase{true, false, "", 1, "No unfinished movies."},
        EmptyCase{true, false, "", 0, "No videos were found in the added folders."}));

// The button is an index into the four filter texts of the test; the titles are expected in
// exactly this order.
struct ModeCase {
    int mode;
    int checkedButton;  // -1 none
    QStringList titles;
};

class Modes : public LibraryPage, public ::testing::WithParamInterface<ModeCase> {};

TEST_P(Modes, FilterLimitAndButtons)
{
    const ModeCase c = GetParam();
    // The play time falls as the number rises (p01 has 999, p15 has 985) while the added time
    // rises, so sorting by the wrong column turns the expected list round. Only p03 is unfinished,
    // at 100 of the default 600 seconds.
    addVideosFolder();
    // Fifteen played items, "p01" played last; two unplayed, one of them a favourite.
    for (int i = 1; i <= 15; ++i)
        seed({.name = QStringLiteral("p%1.mkv").arg(i, 2, 10, QLatin1Char('0')).toStdString(),
              .lastPosition = i == 3 ? 100.0 : 0.0, .lastPlayed = 1000 - i, .added = i});
    seed({.name = "fresh.mkv", .added = 50, .favorite = true});
    seed({.name = "zz.mkv", .added = 40});
    makeView();
    view->setMode(c.mode);
    const QStringList all = titles();
    EXPECT_EQ(all, c.titles);
    // Modes 4 and 5 have no button among these four. Their checkedButton of -1 equals no index, so
    // the loop then demands that all four are unchecked.
    const char* filters[] = {"All", "Continue", "Recent", "Playlists"};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(button(QString::fromLatin1(filters[i]))->isChecked(), i == c.checkedButton) << filters[i];
    // One title must read "1 video"; any other count takes the plural, such as "17 videos" for
    // mode 0.
    EXPECT_EQ(status()->text(), QStringLiteral("%1 video%2").arg(all.size()).arg(all.size() == 1 ? "" : "s"));
}

namespace {
// Titles p01 to p-n with the same zero padding as the seeded names. Ascending numbers mean the
// last played comes first.
QStringList played(int n)
{
    QStringList t;
    for (int i = 1; i <= n; ++i)
        t << QStringLiteral("p%1").arg(i, 2, 10, QLatin1Char('0'));
    return t;
}
}  // namespace

// Mode 0 sorts by title, which puts "zz" last although it was added after p15. Modes 2 and 5 give
// the same sequence, but mode 5 stops after twelve, at p12.
INSTANTIATE_TEST_SUITE_P(Pages, Modes,
                         ::testing::Values(ModeCase{0, 0, QStringList{"fresh"} + played(15) + QStringList{"zz"}},
                                           ModeCase{1, 1, {"p03"}}, ModeCase{2, 2, played(15)},
                                           ModeCase{5, -1, played(12)}, ModeCase{4, -1, {"fresh"}}));

TEST_F(LibraryPage, CardsCarryTheContractAndAPlainToolTip)
{
    addVideosFolder();
    // A file name that is itself markup: Qt shows a tool tip that looks like HTML as rich text, so
    // the name has to arrive there escaped. The duration of 0 must leave the badge empty.
    seed({.name = "<img src=x>.mkv", .duration = 0, .width = 1920, .height = 800, .vcodec = "vp9"});
    seed({.name = "with poster.mkv", .duration = 3725, .lastPosition = 60, .favorite = true});
    // A picture beside the video with the same base name becomes the card's thumbnail. It is
    // written before makeView(), so the first load finds it.
    CorvelaneTest::writeImage(videos / "with poster.jpg", {64, 36}, Qt::blue);
    makeView();
    ASSERT_EQ(titles(), (QStringList{"<img src=x>", "with poster"}));
    EXPECT_EQ(card(0).data(BadgeRole).toString(), QString());
    EXPECT_EQ(card(0).data(DetailRole).toString(), QStringLiteral("VP9 · 720p"));
    EXPECT_EQ(card(0).data(ThumbnailRole).toString(), QString()) << "no picture on disk";
    EXPECT_FALSE(card(0).data(FavoriteRole).toBool());
    const QString tip = card(0).data(Qt::ToolTipRole).toString();
    EXPECT_TRUE(tip.contains(QStringLiteral("&lt;img src=x&gt;"))) << tip.toStdString();
    // The path line is escaped as well. The expected text is built by putting the escaped name
    // through videoPath(), which works while the folder part has nothing to escape.
    EXPECT_TRUE(tip.contains(QString::fromStdString(videoPath("&lt;img src=x&gt;.mkv"))));

    // 3725 seconds are 1 hour (3600), 2 minutes (120) and 5 seconds.
    EXPECT_EQ(card(1).data(BadgeRole).toString(), QStringLiteral("1:02:05"));
    EXPECT_NEAR(card(1).data(ProgressRole).toDouble(), 60.0 / 3725, 1e-9);
    EXPECT_EQ(card(1).data(ThumbnailRole).toString(), QString::fromStdString((videos / "with poster.jpg").string()));
    EXPECT_TRUE(card(1).data(FavoriteRole).toBool());
    EXPECT_EQ(card(1).data(PathRole).toString(), QString::fromStdString(videoPath("with poster.mkv")));
}

TEST_F(LibraryPage, SearchSurvivesThePlaylistsPage)
{
    addVideosFolder();
    seed({.name = "alpha.mkv"});
    seed({.name = "beta.mkv"});
    makeView();
    search()->setText(QStringLiteral("alp"));
    EXPECT_EQ(titles(), QStringList{"alpha"});
    // The playlists page hides the field but keeps its text. Going back to All must apply "alp"
    // again without a new edit, so the list is still "alpha" alone.
    view->setMode(LibraryView::Playlists);
    EXPECT_TRUE(search()->isHidden());
    EXPECT_EQ(search()->text(), QStringLiteral("alp"));
    view->setMode(LibraryView::All);
    EXPECT_EQ(titles(), QStringList{"alpha"});
    search()->clear();
    EXPECT_EQ(titles(), (QStringList{"alpha", "beta"}));
}

TEST_F(LibraryPage, CurrentCardSurvivesARefreshWhileListed)
{
    addVideosFolder();
    seed({.name = "a.mkv"});
    seed({.name = "b.mkv"});
    seed({.name = "c.mkv"});
    makeView();
    cards()->setCurrentIndex(card(1));
    // "aa" sorts between "a" and "b" and moves "b" from row 1 to row 2. The current card has to
    // follow the item, not the row number.
    seed({.name = "aa.mkv"});
    emit service.itemsChanged();
    EXPECT_EQ(cards()->currentIndex().data(TitleRole).toString(), QStringLiteral("b"));
    // Once its item is gone there is no current card at all; the neighbour that moves into the row
    // does not take its place.
    service.database().removeItem(videos / "b.mkv");
    view->refresh();
    EXPECT_FALSE(cards()->currentIndex().isValid());
}

TEST_F(LibraryPage, BreakpointAtSevenHundredSixtyPixels)
{
    addVideosFolder();
    // Inside a window, as the player shows it.
    QWidget window;
    window.resize(1400, 800);
    // As a child of the window the view takes setGeometry() directly, with no window manager that
    // could alter the width. This is what lets 759 and 760 be told apart exactly.
    view = std::make_unique<LibraryView>(&service, &window);
    view->setFilterButtonsVisible(false);
    view->setBackButtonVisible(false);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // 760 is the first wide width. The closing 600 comes after a wide step, so the change back to
    // the short "Add…" text and the hidden Refresh button is covered too.
    for (const auto& [width, wide] : {std::pair{759, false}, {760, true}, {1000, true}, {600, false}}) {
        view->setGeometry(0, 0, width, 700);
        EXPECT_EQ(view->width(), width);
        EXPECT_EQ(button("Refresh")->isVisible(), wide) << width;
        EXPECT_NE(button(wide ? QStringLiteral("Add folder…") : QStringLiteral("Add…")), nullptr) << width;
    }
    (void)view.release();  // the window owns it
}

TEST_F(LibraryPage, DeleteKeysActOnlyWithFocusOnTheCards)
{
    addVideosFolder();
    seed({.name = "a.mkv"});
    seed({.name = "b.mkv"});
    makeView();
    showView();
    QSignalSpy deletes(view.get(), &LibraryView::deleteFileRequested);
    // The second card is current while the search field has the focus. Shift+Delete there belongs
    // to the text being edited and must not ask for the file's deletion.
    search()->setFocus();
    cards()->setCurrentIndex(card(1));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Delete, Qt::ShiftModifier);
    EXPECT_EQ(deletes.count(), 0);
    view->focusCards();
    ASSERT_TRUE(CorvelaneTest::waitUntil([&] { return cards()->hasFocus(); }, 3000));
    QTest::keyClick(cards(), Qt::Key_Delete);
    EXPECT_EQ(titles().size(), 2) << "Delete removes playlist entries only";
    // With the focus on the cards, plain Delete has changed nothing on this page; adding Shift
    // emits the request with the path of the current card, "b.mkv".
    QTest::keyClick(cards(), Qt::Key_Delete, Qt::ShiftModifier);
    ASSERT_EQ(deletes.count(), 1);
    EXPECT_EQ(deletes[0][0].toString(), QString::fromStdString(videoPath("b.mkv")));
}

TEST_F(LibraryPage, ADoubleClickPlaysOnce)
{
    addVideosFolder();
    seed({.name = "a.mkv"});
    makeView();
    showView();
    QSignalSpy plays(view.get(), &LibraryView::playRequested);
    ASSERT_TRUE(CorvelaneTest::waitUntil([&] { return cards()->visualRect(card(0)).isValid(); }, 3000));
    // visualRect() is in viewport coordinates, whereas the event goes to the window. The point is
    // therefore mapped from the viewport to the view before the click.
    const QPoint centre = cards()->visualRect(card(0)).center();
    QSignalSpy doubles(cards(), &QListView::doubleClicked);
    // Through the window, as a user's two clicks arrive: press, release, press, double click, release.
    QTest::mouseDClick(view->windowHandle(), Qt::LeftButton, {}, cards()->viewport()->mapTo(view.get(), centre));
    // Shows that Qt took the clicks as a double click. Without this, one play request could also
    // come from a plain click.
    EXPECT_EQ(doubles.count(), 1);
    // Gives a second, late play request time to arrive before the count is checked.
    QTest::qWait(50);
    ASSERT_EQ(plays.count(), 1);
    EXPECT_EQ(plays[0][0].toString(), QString::fromStdString(videoPath("a.mkv")));
    QTest::keyClick(cards(), Qt::Key_Return);
    EXPECT_EQ(plays.count(), 2);
}

TEST_F(LibraryPage, ThumbnailReadyGivesTheCardItsPicture)
{
    addVideosFolder();
    const LibraryItem item = seed({.name = "a.mkv"});
    makeView();
    EXPECT_EQ(card(0).data(ThumbnailRole).toString(), QString());
    // The signal names the video by path. One for a video that is not listed must leave this card
    // without a picture.
    emit service.thumbnailReady(QString::fromStdString(videoPath("other.mkv")));
    EXPECT_EQ(card(0).data(ThumbnailRole).toString(), QString());
    emit service.thumbnailReady(QString::fromStdString(item.path));
    EXPECT_EQ(card(0).data(ThumbnailRole).toString(), service.thumbnailPathFor(item));
}

TEST_F(LibraryPage, ScreenshotWithCards)
{
    addVideosFolder();
    const QColor colours[] = {QColor(180, 60, 40), QColor(40, 120, 160), QColor(60, 140, 60)};
    // Single-digit numbers keep the title order equal to the loop order, so card 0 is "Video
    // number 1". Every second card stays without a picture, which puts both kinds into the saved
    // image.
    for (int i = 0; i < 9; ++i) {
        const std::string name = "Video number " + std::to_string(i + 1) + ".mkv";
        seed({.name = name, .duration = 600.0 + i * 700, .lastPosition = i % 3 == 0 ? 200.0 : 0.0,
              .lastPlayed = i % 3 == 0 ? 100 + i : 0, .favorite = i % 4 == 1});
        if (i % 2 == 0)
            CorvelaneTest::writeImage(videos / ("Video number " + std::to_string(i + 1) + ".jpg"), {320, 180}, colours[i % 3]);
    }
    makeView();
    view->resize(1200, 760);
    showView();
    cards()->setCurrentIndex(card(4));
    QTest::qWait(100);
    const QImage image = view->grab().toImage();
    CorvelaneTest::saveArtifact(image, QStringLiteral("library-page"));
    // The image covers the whole view, so the card's rectangle is moved from the list's
    // coordinates into the view's.
    const QRect first = cards()->visualRect(card(0)).translated(cards()->mapTo(view.get(), QPoint(0, 0)));
    // A point well inside the first picture. Image pixels and widget coordinates agree here at a
    // device pixel ratio of 1.
    EXPECT_EQ(QColor(image.pixel(first.left() + 60, first.top() + 60)), colours[0]);
}

TEST_F(LibraryPage, ARenewedPictureIsReadAgainAndLargeCardsReflow)
{
    addVideosFolder();
    const LibraryItem item = seed({.name = "a.mkv"});
    const auto poster = videos / "a.jpg";
    CorvelaneTest::writeImage(poster, {320, 180}, Qt::red);
    makeView();
    showView();
    ASSERT_TRUE(CorvelaneTest::waitUntil([&] { return cards()->visualRect(card(0)).isValid(); }, 3000));
    // Grabs the viewport anew at each call, so it sees what is painted now and not an earlier
    // state.
    const auto pictureCentre = [&] {
        const QRect cell = cards()->visualRect(card(0));
        return QColor(cards()->viewport()->grab().toImage().pixel(cell.x() + 40, cell.y() + 40));
    };
    EXPECT_EQ(pictureCentre(), QColor(Qt::red));
    // The path stays the same and the content changes. A picture cached by path alone would stay
    // red; thumbnailReady has to make the card read the file again.
    CorvelaneTest::writeImage(poster, {320, 180}, Qt::blue);
    emit service.thumbnailReady(QString::fromStdString(item.path));
    EXPECT_EQ(pictureCentre(), QColor(Qt::blue));

    view->setLargeCards(true);
    // The list lays its cards out again after the switch, so the new cell size is waited for. Only
    // then does the sampled point belong to a large card.
    ASSERT_TRUE(CorvelaneTest::waitUntil([&] { return cards()->visualRect(card(0)).size() == QSize(384, 330); }, 3000));
    EXPECT_EQ(pictureCentre(), QColor(Qt::blue));
}

namespace {

// Chooses FOLDER in the next folder dialog.
void chooseFolder(const std::filesystem::path& folder)
{
    // Armed before the dialog opens, because addFolder() does not return until the dialog is
    // closed.
    CorvelaneTest::whenModalOpens([folder](QWidget* dialog) {
        auto* files = qobject_cast<QFileDialog*>(dialog);
        ASSERT_NE(files, nullptr);
        auto* name = files->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        ASSERT_NE(name, nullptr);
        name->setText(QString::fromStdString(folder.string()));
        // QFileDialog declares accept() as protected, so it is called by name through the meta
        // object. If the dialog refuses the folder, the timer below rejects it and the test can go
        // on.
        QMetaObject::invokeMethod(files, "accept");
        QTimer::singleShot(1000, files, [files] { files->reject(); });
    });
}

}  // namespace

// Each refused as a full disk would refuse it; the page says so through the window.
TEST_F(LibraryPage, RefusedFavouritesRemovalsAndFoldersAreSaid)
{
    addVideosFolder();
    seed({.name = "a.mkv"});
    makeView();
    showView();
    ASSERT_TRUE(CorvelaneTest::waitUntil([&] { return cards()->visualRect(card(0)).isValid(); }, 3000));
    QSignalSpy failed(view.get(), &LibraryView::changeFailed);
    // The menu blocks inside showContextMenu(), so the probe that picks the action is set up
    // first.
    const auto choose = [&](const QString& text) {
        CorvelaneTest::whenMenuOpens([text](QMenu* menu) { EXPECT_TRUE(CorvelaneTest::triggerMenuAction(menu, text)); });
        view->showContextMenu(cards()->visualRect(card(0)).center());
    };
    // The trigger is stored in the database file and therefore also hits the service's own
    // connection. It aborts updates of the favorite column and leaves other writes alone.
    sql("CREATE TRIGGER refuse BEFORE UPDATE OF favorite ON items BEGIN SELECT RAISE(ABORT, 'full'); END");
    choose(QStringLiteral("Add to favorites"));
    EXPECT_EQ(failed.count(), 1);
    EXPECT_FALSE(card(0).data(FavoriteRole).toBool());
    // The triggers share one name, so the old one is dropped before the next is made. The signal
    // counts below add up over the three refusals.
    sql("DROP TRIGGER refuse; CREATE TRIGGER refuse BEFORE DELETE ON items BEGIN SELECT RAISE(ABORT, 'full'); END");
    choose(QStringLiteral("Remove from the list"));
    EXPECT_EQ(failed.count(), 2);
    EXPECT_EQ(titles(), QStringList{"a"});
    sql("DROP TRIGGER refuse; CREATE TRIGGER refuse BEFORE INSERT ON folders BEGIN SELECT RAISE(ABORT, 'full'); END");
    std::filesystem::create_directories(dir / "more");
    chooseFolder(dir / "more");
    view->addFolder();
    EXPECT_EQ(failed.count(), 3);
    EXPECT_EQ(service.folders().size(), 1u);
    EXPECT_FALSE(service.isScanning()) << "no scan for a folder that was not added";
    sql("DROP TRIGGER refuse");
}

// In a wide page the room the search field may not take stays empty, and the box's arrow sits
// inside its rounded border.
TEST_F(LibraryPage, TheSortBoxKeepsItsWidthAndItsRoundedBorder)
{
    makeView();
    view->resize(1700, 800);
    showView();
    auto* sort = view->findChild<QComboBox*>();
    ASSERT_NE(sort, nullptr);
    EXPECT_LT(sort->width(), 300);
    const QImage image = view->grab().toImage();
    CorvelaneTest::saveArtifact(image.copy(QRect(sort->mapTo(view.get(), QPoint(0, 0)), sort->size()).adjusted(-8, -8, 8, 8)),
                                QStringLiteral("sort-box"));
    const QRect box(sort->mapTo(view.get(), QPoint(0, 0)), sort->size());
    // The two colours have to agree with the style sheet that SetUp() installs; a change of theme
    // must be followed here.
    const QColor page(0x0f, 0x11, 0x14);
    const QColor fill(0x1d, 0x1b, 0x19);
    for (const QPoint corner : {box.topRight(), box.bottomRight()})
        EXPECT_EQ(QColor(image.pixel(corner)), page) << "outside the rounded corner";
    // Just inside the border beside the arrow: the box's own fill, not the frame of a square.
    for (const QPoint inside : {QPoint(box.right() - 1, box.center().y()), QPoint(box.right() - 10, box.bottom() - 1),
                                QPoint(box.right() - 3, box.top() + 3)})
        EXPECT_EQ(QColor(image.pixel(inside)), fill) << inside.x() - box.x() << "," << inside.y() - box.y();
    // Counts bright pixels in the 24 columns before the right edge. The fill is far darker than a
    // lightness of 150, so the arrow's strokes are what gets counted.
    int arrow = 0;
    for (int x = box.right() - 24; x < box.right(); ++x)
        for (int y = box.top(); y <= box.bottom(); ++y)
            arrow += QColor(image.pixel(x, y)).lightness() > 150;
    EXPECT_GT(arrow, 6) << "the arrow is drawn";
}

// The cards come with the scan's end; meanwhile the page tells how many videos were found.
TEST_F(LibraryPage, AFirstScanShowsHowManyVideosItFoundSoFar)
{
    // Copies of a real clip: the rows of this test must come from the scan itself, not from
    // seed().
    for (int i = 0; i < 3; ++i)
        std::filesystem::copy_file(CorvelaneTest::fixture("library/clip.mkv"), videos / ("c" + std::to_string(i) + ".mkv"));
    addVideosFolder();
    // An interval of 0 lets every found file be reported, which the three expected status texts
    // rely on.
    CorvelaneVideo::seam::setScanProgressInterval(std::chrono::milliseconds(0));
    makeView();
    QStringList statuses;
    QStringList empties;
    // Connected after the view was built. Qt calls slots in the order of their connection, so the
    // labels already show the new count when they are read here.
    QObject::connect(&service, &LibraryService::scanProgress, view.get(), [&] {
        statuses << status()->text();
        empties << empty()->text();
    });
    service.rescan();
    view->updateStatus();
    EXPECT_EQ(status()->text(), QStringLiteral("0 videos · scanning…"));
    ASSERT_TRUE(CorvelaneTest::waitUntil([&] { return !service.isScanning(); }, 30000));
    // The interval is set through free functions and not on this service, so it is put back for
    // the tests that follow.
    CorvelaneVideo::seam::resetScanSeam();
    EXPECT_EQ(statuses, (QStringList{QStringLiteral("0 videos · scanning… 1 found so far"),
                                     QStringLiteral("0 videos · scanning… 2 found so far"),
                                     QStringLiteral("0 videos · scanning… 3 found so far")}));
    // value(0) gives an empty string if no progress came, so the test fails on the comparison
    // instead of stopping on a bad index.
    EXPECT_EQ(empties.value(0), QStringLiteral("Looking for videos…\n1 found so far"));
    EXPECT_EQ(status()->text(), QStringLiteral("3 videos"));
}

// PageUp and PageDown move by the rows of cards the view shows, one at least, however short the
// view (Qt's own step is the view's height less two cards, often nothing).
TEST_F(LibraryPage, PageKeysMoveByTheRowsOfCardsInView)
{
    addVideosFolder();
    // Numbers from 100 to 139 all have three digits, so sorting by title keeps the order of the
    // loop.
    for (int i = 0; i < 40; ++i)
        seed({.name = "film " + std::to_string(100 + i) + ".mkv"});
    makeView();
    for (const int height : {560, 900}) {
        view->resize(1200, height);
        showView();
        view->focusCards();
        ASSERT_TRUE(CorvelaneTest::waitUntil([&] { return cards()->hasFocus(); }, 3000));
        cards()->setCurrentIndex(card(0));
        // The step from one row to the next is a card's height plus the spacing. A viewport lower
        // than that still counts as one row.
        const int rowHeight = cards()->visualRect(card(0)).height() + cards()->spacing();
        const int rowsInView = std::max(1, cards()->viewport()->height() / rowHeight);
        // Counts the cards that share the first card's top edge, so the expectation follows the
        // real layout. With 2 rows of 5 columns, PageDown goes from card 0 to card 10.
        int columns = 0;
        while (columns < 40 && cards()->visualRect(card(columns)).top() == cards()->visualRect(card(0)).top())
            ++columns;
        QTest::keyClick(cards(), Qt::Key_PageDown);
        EXPECT_EQ(cards()->currentIndex().row(), rowsInView * columns) << "view " << height;
        QTest::keyClick(cards(), Qt::Key_PageUp);
        EXPECT_EQ(cards()->currentIndex().row(), 0) << "view " << height;
        // Twenty steps of at least one row pass all 40 cards once a row holds two. Further presses
        // must stay on card 39 and leave the scroll bar at its end.
        for (int i = 0; i < 20; ++i)
            QTest::keyClick(cards(), Qt::Key_PageDown);
        EXPECT_EQ(cards()->currentIndex().row(), 39) << "the last card, past the last row";
        EXPECT_EQ(cards()->verticalScrollBar()->value(), cards()->verticalScrollBar()->maximum());
    }
}
