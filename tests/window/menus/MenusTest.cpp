/*
 * Drives the player window's popup menus and checks where they open, what they list and check, and
 * what a choice changes in the controller, the settings, the banner, the tool tip or the library.
 * A show function returns only after its menu has closed, so a test first arms a timer probe and
 * then makes the call. The probe finds the popup from inside that call's event loop, copies it
 * into a SeenMenu, may trigger an entry, and closes it. Dialogs are answered in the same way
 * through whenModalOpens, which also has to be armed beforehand.
 */
#include "tests/support/WindowTestKit.h"

#include "i18n/Translate.h"
#include "library/database/LibraryPath.h"
#include "library/service/LibraryService.h"
#include "tests/support/Fixtures.h"
#include "render/settings/ImageSettings.h"
#include "ui/controls/ControlBar.h"
#include "window/inspector/ImagePanel.h"
#include "window/main/MainWindow.h"
#include "render/widget/VideoRenderer.h"
#include "window/main/PlayerTables.h"
#include "window/main/WindowSettings.h"

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QInputDialog>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSettings>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>

using namespace CorvelaneVideo;
using CorvelaneTest::waitUntil;

namespace {

// What the next popup menu held when it opened: its place, its entries and which were checked.
struct SeenMenu {
    // Stays false when no menu came up, which tells that case from a menu without entries.
    bool opened = false;
    QPoint position;
    QSize size;
    QStringList texts;
    QStringList checked;
};

// Copies what the tests compare while the menu still exists, so the record can be read after it
// has closed. Separators are left out, so the lists and their sizes cover real entries only.
SeenMenu readMenu(QMenu* menu)
{
    SeenMenu seen;
    seen.opened = true;
    seen.position = menu->pos();
    seen.size = menu->sizeHint();  // the menu is placed by its size hint
    for (QAction* action : menu->actions()) {
        if (action->isSeparator())
            continue;
        seen.texts << action->text();
        if (action->isChecked())
            seen.checked << action->text();
    }
    return seen;
}

// Looks at the direct entries only, not inside submenus, and needs the exact text. Null when
// nothing matches.
QAction* findAction(QMenu* menu, const QString& text)
{
    for (QAction* action : menu->actions())
        if (action->text() == text)
            return action;
    return nullptr;
}

// The menu probe: once the next popup menu is open, records it into SEEN, then triggers the
// entry at PATH (submenu titles, then the entry), or closes the menu when PATH is empty.
void whenMenuOpens(SeenMenu& seen, QStringList path, int timeoutMs = 3000)
{
    // Owned by the application because the probe must outlive this function, which returns before
    // the menu opens. SEEN is held by reference, so the caller's record has to live until the
    // probe has fired or timed out.
    auto* timer = new QTimer(qApp);
    // Not a QObject and so without a parent: the callback deletes it on its last run.
    auto* clock = new QElapsedTimer;
    clock->start();
    timer->setInterval(20);
    QObject::connect(timer, &QTimer::timeout, qApp, [timer, clock, &seen, path, timeoutMs] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        // Polls until a popup is there or the time is up. After a timeout the cleanup below still
        // runs, and SEEN keeps its initial values.
        if (!menu && clock->elapsed() < timeoutMs)
            return;
        // Stopped before the menu is touched: a triggered entry can open a dialog with its own
        // event loop, in which a running timer would fire again and use the deleted clock.
        timer->stop();
        timer->deleteLater();
        delete clock;
        if (!menu)
            return;
        // Recorded before the entry is triggered, so the check marks are those from the moment of
        // opening.
        seen = readMenu(menu);
        QMenu* level = menu;
        QAction* chosen = nullptr;
        // Goes one level down for each step that has a submenu: with the path {"A", "B"}, A is
        // found in the popup and B is then looked up in A's submenu, which need not be open on the
        // screen.
        for (const QString& step : path) {
            chosen = level ? findAction(level, step) : nullptr;
            if (chosen && chosen->menu())
                level = chosen->menu();
        }
        if (chosen && !chosen->menu())
            chosen->trigger();
        // Triggering an action from code does not close the menu. Without this the show function
        // would stay in the menu's event loop.
        menu->close();
    });
    timer->start();
}

// The entries of the submenu TITLE of the next menu, with its checked entries.
void whenSubmenuOpens(SeenMenu& seen, const QString& title, const QString& trigger = QString())
{
    // This probe has no time limit: it stays armed until a popup appears, so the caller must open
    // one while SEEN is alive.
    auto* timer = new QTimer(qApp);
    timer->setInterval(20);
    QObject::connect(timer, &QTimer::timeout, qApp, [timer, &seen, title, trigger] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu)
            return;
        timer->stop();
        timer->deleteLater();
        QAction* sub = findAction(menu, title);
        if (sub && sub->menu()) {
            // The submenu is read without being opened, so only its texts and check marks mean
            // something, not its position.
            seen = readMenu(sub->menu());
            if (QAction* chosen = findAction(sub->menu(), trigger))
                chosen->trigger();
        }
        menu->close();
    });
    timer->start();
}

// A shown main window on its player page. Settings and language are reset around each test, so
// what one test stores or switches does not reach the next.
class Menus : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The settings are prepared before the window is built, so whatever it reads while
        // starting comes from them.
        CorvelaneTest::startWithFreshSettings();
        QSettings().setValue(settingKeys::kAutomaticUpdates, false);
        window = std::make_unique<MainWindow>();
        // A fixed place and size matter for the position checks: Qt shifts a popup that would
        // leave the screen, and the exact comparisons would then fail.
        window->move(300, 150);
        window->resize(1180, 720);
        window->show();
        window->pages->setCurrentWidget(window->playerPage);
        // The condition is never true, so this simply runs the event loop for 50 ms, letting show
        // and layout events arrive before a test maps button positions.
        waitUntil([] { return false; }, 50);
    }
    void TearDown() override
    {
        // The window goes first, so anything it writes while being destroyed is cleared with the
        // other settings below.
        window.reset();
        uiLanguage() = QStringLiteral("en");
        QSettings().clear();
    }
    std::unique_ptr<MainWindow> window;
};

}  // namespace

// Needless zeros and a bare decimal point are dropped: 1.0 gives 1×, 1.5 keeps one decimal and
// 1.75 keeps two.
TEST(SpeedText, WholeQuarterAndTenths)
{
    EXPECT_EQ(speedText(1.0), QStringLiteral("1×"));
    EXPECT_EQ(speedText(0.25), QStringLiteral("0.25×"));
    EXPECT_EQ(speedText(1.5), QStringLiteral("1.5×"));
    EXPECT_EQ(speedText(1.75), QStringLiteral("1.75×"));
    EXPECT_EQ(speedText(4.0), QStringLiteral("4×"));
}

TEST_F(Menus, SpeedMenuChecksTheSpeedOpensCentredAboveItsButtonAndSetsTheChoice)
{
    // A speed other than the usual 1 shows that the check mark follows the controller and not a
    // fixed entry.
    window->controller->setSpeed(1.25);
    // Taken now: the button's text, and so its width, follows the new speed.
    QWidget* button = window->controlBar->speedButton();
    const QPoint anchor = button->mapToGlobal(QPoint(0, 0));
    const int buttonWidth = button->width();
    SeenMenu seen;
    whenMenuOpens(seen, {QStringLiteral("2×")});
    window->showSpeedMenu();
    ASSERT_TRUE(seen.opened);
    EXPECT_EQ(seen.texts.size(), 10);
    EXPECT_EQ(seen.checked, QStringList{QStringLiteral("1.25×")});
    EXPECT_DOUBLE_EQ(window->controller->speed, 2.0);
    EXPECT_EQ(window->banner->text(), QStringLiteral("Speed 2×"));

    // Centred on the button with a gap of 6 pixels above it. For a button at x 400 that is 60 wide
    // and a menu 100 wide and 300 high, the menu starts at x 400 + 30 - 50 = 380 and 306 pixels
    // above the button's top.
    EXPECT_EQ(seen.position, QPoint(anchor.x() + buttonWidth / 2 - seen.size.width() / 2,
                                    anchor.y() - seen.size.height() - 6));
}

TEST_F(Menus, FormatMenuChecksSixteenByNineAndAsInTheFileStoresZero)
{
    ImageSettings settings = window->imagePanel->settings();
    // Slightly off 16:9, so the entry is checked only if the ratios are compared with a tolerance;
    // an exact comparison would leave it unchecked.
    settings.aspect = 16.0 / 9.0 + 1e-7;
    window->imagePanel->setSettings(settings);
    SeenMenu seen;
    whenMenuOpens(seen, {QStringLiteral("Aspect ratio: as in the file")});
    window->showFormatMenu();
    ASSERT_TRUE(seen.opened);
    EXPECT_TRUE(seen.checked.contains(QStringLiteral("Aspect ratio 16:9")));
    EXPECT_TRUE(seen.checked.contains(QStringLiteral("Fit to window")));
    EXPECT_EQ(window->imagePanel->settings().aspect, 0.0);
    // Parses the stored text back, to show that the choice reached the settings as well as the
    // panel.
    const ImageSettings stored = parseImageSettings(QSettings().value(settingKeys::kImage).toString().toStdString());
    EXPECT_EQ(stored.aspect, 0.0);
    EXPECT_EQ(window->banner->text(), QStringLiteral("Aspect ratio: as in the file"));

    QWidget* button = window->controlBar->formatButton();
    const QPoint anchor = button->mapToGlobal(QPoint(0, 0));
    EXPECT_EQ(seen.position.y(), anchor.y() - seen.size.height() - 6);
}

TEST_F(Menus, AudioTrackMenuDoesNotOpenWithoutSound)
{
    SeenMenu seen;
    // The limit of 600 ms ends the probe before the 700 ms wait below does. With the default of
    // 3000 ms it would still hold a reference to SEEN after the test had returned.
    whenMenuOpens(seen, {}, 600);
    window->showAudioTrackMenu();
    waitUntil([] { return false; }, 700);
    EXPECT_FALSE(seen.opened);
}

TEST_F(Menus, SubtitleMenuOffIsCheckedWithoutTracksAndEndsAtItsButton)
{
    SeenMenu seen;
    whenMenuOpens(seen, {});
    window->showSubtitleMenu();
    ASSERT_TRUE(seen.opened);
    EXPECT_EQ(seen.checked, QStringList{QStringLiteral("Off")});
    EXPECT_TRUE(seen.texts.contains(QStringLiteral("Delay: +0.0 s")));
    QWidget* button = window->controlBar->subtitlesButton();
    const QPoint anchor = button->mapToGlobal(QPoint(0, 0));
    // The right edges line up here instead of the centres: for a button at x 900 that is 40 wide
    // and a menu 200 wide, the menu starts at x 740.
    EXPECT_EQ(seen.position, QPoint(anchor.x() + button->width() - seen.size.width(), anchor.y() - seen.size.height() - 6));
}

TEST_F(Menus, SeekStepIsStoredAndShown)
{
    window->setSeekStep(10);
    EXPECT_EQ(window->seekStep, 10);
    EXPECT_EQ(QSettings().value(settingKeys::kSeekStep).toInt(), 10);
    EXPECT_EQ(window->banner->text(), QStringLiteral("Seek step: 10 s"));
}

TEST_F(Menus, SwitchingFromGermanToPolishStoresItAsksInPolishAndLaterKeepsTheWindow)
{
    // Starting from German means the settings menu has to be searched by its German titles, and
    // that the old and the new language both differ from English.
    window->setInterfaceLanguage(QStringLiteral("de"));
    SeenMenu languages;
    whenSubmenuOpens(languages, QStringLiteral("Sprache der Oberfläche"), QStringLiteral("Polski"));
    QStringList question;
    // Armed before the menu opens, because the question comes up while showSettingsMenu is still
    // running and its button texts are compared right after that call.
    CorvelaneTest::whenModalOpens([&question](QWidget* dialog) {
        QAbstractButton* later = nullptr;
        for (QAbstractButton* button : dialog->findChildren<QAbstractButton*>()) {
            question << button->text();
            // The Polish word is looked for on purpose: the question must already be in the
            // language just chosen, or no button is clicked.
            if (button->text() == QStringLiteral("Później"))
                later = button;
        }
        if (later)
            later->click();
    });
    window->showSettingsMenu();
    EXPECT_EQ(languages.texts, (QStringList{QStringLiteral("English"), QStringLiteral("Українська"), QStringLiteral("Polski"),
                                             QStringLiteral("Deutsch"), QStringLiteral("Français"), QStringLiteral("Español")}));
    // Still German, since the probe read the submenu before it triggered Polski; the stored
    // setting and uiLanguage below already hold the new choice.
    EXPECT_EQ(languages.checked, QStringList{QStringLiteral("Deutsch")});
    EXPECT_EQ(QSettings().value(QStringLiteral("ui/language")).toString(), QStringLiteral("pl"));
    EXPECT_EQ(uiLanguage().code(), QStringLiteral("pl"));
    EXPECT_EQ(question, (QStringList{QStringLiteral("Uruchom ponownie teraz"), QStringLiteral("Później")}));
    EXPECT_TRUE(window->isVisible());

    // The next menu comes in Polish and checks the new language.
    SeenMenu again;
    whenSubmenuOpens(again, QStringLiteral("Język interfejsu"));
    window->showSettingsMenu();
    EXPECT_EQ(again.checked, QStringList{QStringLiteral("Polski")});
}

TEST_F(Menus, ChoosingTheLanguageInUseAsksNothingAndUnknownCodesAreRefused)
{
    SeenMenu languages;
    whenSubmenuOpens(languages, QStringLiteral("Interface language"), QStringLiteral("English"));
    bool asked = false;
    CorvelaneTest::whenModalOpens([&asked](QWidget* dialog) {
        asked = true;
        dialog->close();
    }, 800);
    window->showSettingsMenu();
    // Gives a question that comes late the time to appear before the flag is read.
    waitUntil([] { return false; }, 900);
    EXPECT_FALSE(asked);
    // Checks that the key is absent, not that it holds English: choosing the language in use must
    // write nothing.
    EXPECT_FALSE(QSettings().contains(QStringLiteral("ui/language")));

    // Wrong case, a language that is not offered, a trailing blank and an empty code: a code has
    // to match exactly, and a refused one changes neither the language nor the settings.
    for (const QString& code : {QStringLiteral("EN"), QStringLiteral("ru"), QStringLiteral("de "), QString()})
        window->setInterfaceLanguage(code);
    EXPECT_EQ(uiLanguage().code(), QStringLiteral("en"));
    EXPECT_FALSE(QSettings().contains(QStringLiteral("ui/language")));
}

TEST_F(Menus, SettingsMenuOpensAtTheButtonsBottomLeftAndSwitchesOffersOff)
{
    SeenMenu seen;
    whenMenuOpens(seen, {QStringLiteral("Offer to send a report when something goes wrong")});
    window->showSettingsMenu();
    ASSERT_TRUE(seen.opened);
    // This menu hangs directly below its button with no gap, unlike the control bar menus, which
    // open above theirs.
    EXPECT_EQ(seen.position, window->settingsButton->mapToGlobal(QPoint(0, window->settingsButton->height())));
    EXPECT_TRUE(seen.checked.contains(QStringLiteral("Offer to send a report when something goes wrong")));
    // Reading with a default of true makes this fail unless false was really stored; a missing key
    // would count as switched on.
    EXPECT_FALSE(QSettings().value(settingKeys::kReportOffers, true).toBool());
}

namespace {

// Reads one submenu of a menu that is already open. When the entry is missing or has no submenu,
// the result is empty and CHECKED keeps its old value. CHECKED may be null if the marks are not
// wanted.
QStringList submenuTexts(QMenu* menu, const QString& title, QStringList* checked)
{
    QAction* sub = findAction(menu, title);
    if (!sub || !sub->menu())
        return {};
    const SeenMenu seen = readMenu(sub->menu());
    if (checked)
        *checked = seen.checked;
    return seen.texts;
}

}  // namespace

TEST_F(Menus, VideoMenuChecksTheCurrentChapterAndOffersThePlaylistEntries)
{
    const QString clip = QString::fromStdString(CorvelaneTest::fixture("probe/chapters.mkv").string());
    ASSERT_TRUE(window->openFile(clip));
    window->controller->seek(1.2);
    // The menu is opened only once the position is near 1.2 s, inside the chapter Middle, which
    // starts at 0:01 and ends where End starts at 0:02. Opened too early, it could check the
    // chapter played before the seek.
    ASSERT_TRUE(waitUntil([&] { return std::abs(window->controller->position() - 1.2) < 0.1; }, 5000));
    QStringList chapters;
    QStringList chaptersChecked;
    QStringList playlistEntries;
    // A probe of its own, because two submenus are read from one opening and whenSubmenuOpens
    // reads just one.
    auto* timer = new QTimer(qApp);
    timer->setInterval(20);
    QObject::connect(timer, &QTimer::timeout, qApp, [&, timer] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu)
            return;
        timer->stop();
        timer->deleteLater();
        chapters = submenuTexts(menu, QStringLiteral("Chapters"), &chaptersChecked);
        playlistEntries = submenuTexts(menu, QStringLiteral("Add to playlist"), nullptr);
        menu->close();
    });
    timer->start();
    window->showVideoMenu(QPoint(600, 400));
    EXPECT_EQ(chapters, (QStringList{QStringLiteral("Opening   0:00"), QStringLiteral("Middle   0:01"), QStringLiteral("End   0:02")}));
    EXPECT_EQ(chaptersChecked, QStringList{QStringLiteral("Middle   0:01")});
    EXPECT_EQ(playlistEntries, QStringList{QStringLiteral("New playlist…")});
}

TEST_F(Menus, NewPlaylistTrimsItsNameStoresTheKeyFormAndADuplicateNameSaysSo)
{
    const std::string key = "/films/a.mkv";
    CorvelaneTest::whenModalOpens([](QWidget* dialog) {
        auto* input = qobject_cast<QInputDialog*>(dialog);
        ASSERT_NE(input, nullptr);
        // The blanks on both sides must not be stored; the second round below depends on the name
        // being exactly Evening.
        input->setTextValue(QStringLiteral("  Evening  "));
        // Ends the dialog as accepted, so the waiting call goes on with the text set above.
        input->done(QDialog::Accepted);
    });
    window->newPlaylistWithCurrent(key);
    EXPECT_EQ(window->banner->text(), QStringLiteral("Playlist created"));
    const std::vector<PlaylistInfo> playlists = window->library->database().playlists();
    ASSERT_EQ(playlists.size(), 1u);
    EXPECT_EQ(playlists.front().name, "Evening");
    EXPECT_EQ(window->library->database().playlistEntries(playlists.front().id), std::vector<std::string>{key});

    CorvelaneTest::whenModalOpens([](QWidget* dialog) {
        auto* input = qobject_cast<QInputDialog*>(dialog);
        input->setTextValue(QStringLiteral("Evening"));
        input->done(QDialog::Accepted);
    });
    // Uses another file, so the last check can show that the refused name did not add it to the
    // existing playlist either.
    window->newPlaylistWithCurrent("/films/b.mkv");
    EXPECT_EQ(window->banner->text(), QStringLiteral("A playlist with this name already exists"));
    EXPECT_EQ(window->library->database().playlists().size(), 1u);
    EXPECT_EQ(window->library->database().playlistEntries(playlists.front().id).size(), 1u);
}

// In full screen the control bar is drawn over the picture: its rectangle on the renderer gives
// the button's place.
TEST_F(Menus, InFullScreenTheAnchorComesFromTheBarOnThePicture)
{
    // The state is set by hand and the window does not really go to full screen; the menu's anchor
    // is what is tested.
    window->fullScreen = true;
    window->overlayBarRect = QRect(40, 500, 900, 60);
    QWidget* button = window->controlBar->speedButton();
    // The button's place within the bar plus the bar's corner on the picture gives a point on the
    // renderer: a button at (300, 10) lies at (340, 510), which is then mapped to the screen.
    const QPoint anchor = window->renderer->mapToGlobal(button->pos() + window->overlayBarRect.topLeft());
    const int buttonWidth = button->width();
    SeenMenu seen;
    whenMenuOpens(seen, {});
    window->showSpeedMenu();
    // Set back before the assertion, which would leave the test on failure with the window still
    // marked as full screen.
    window->fullScreen = false;
    ASSERT_TRUE(seen.opened);
    EXPECT_EQ(seen.position, QPoint(anchor.x() + buttonWidth / 2 - seen.size.width() / 2, anchor.y() - seen.size.height() - 6));
}

TEST_F(Menus, SendAReportOpensTheReportAsSentByTheUserAlsoWithOffersOff)
{
    // The setting governs offers after a problem; a report the user asks for must open regardless.
    QSettings().setValue(settingKeys::kReportOffers, false);
    QString reportText;
    CorvelaneTest::whenModalOpens([&reportText](QWidget* dialog) {
        if (auto* view = dialog->findChild<QPlainTextEdit*>(QStringLiteral("analysisText")))
            reportText = view->toPlainText();
        static_cast<QDialog*>(dialog)->reject();
    });
    SeenMenu seen;
    whenMenuOpens(seen, {QStringLiteral("Send a report about a problem…")});
    window->showSettingsMenu();
    // The report may appear after the menu call has returned, so the test waits for its text. If
    // the dialog has no such text view, the text stays empty and the wait fails.
    ASSERT_TRUE(waitUntil([&] { return !reportText.isEmpty(); }, 5000));
    EXPECT_TRUE(reportText.contains(QStringLiteral("Reason: sent by the user")));
}

// The delay entries go through the window's delay step: whole milliseconds and a tool tip, so
// steps that cancel out come back to exactly 0 (plain tenths would leave -2.8e-17).
TEST_F(Menus, SubtitleDelayEntriesStepInWholeMillisecondsWithTheirToolTip)
{
    const QStringList steps{QStringLiteral("Earlier by 0.1 s  (Z)"), QStringLiteral("Earlier by 0.1 s  (Z)"),
                            QStringLiteral("Earlier by 0.1 s  (Z)"), QStringLiteral("Later by 0.1 s  (X)"),
                            QStringLiteral("Later by 0.1 s  (X)"),   QStringLiteral("Later by 0.1 s  (X)")};
    const QStringList tips{QStringLiteral("Subtitle delay: -0.1 s"), QStringLiteral("Subtitle delay: -0.2 s"),
                           QStringLiteral("Subtitle delay: -0.3 s"), QStringLiteral("Subtitle delay: -0.2 s"),
                           QStringLiteral("Subtitle delay: -0.1 s"), QStringLiteral("Subtitle delay: +0.0 s")};
    for (int i = 0; i < steps.size(); ++i) {
        // A fresh record and a fresh probe for each step, since a probe serves a single menu.
        SeenMenu seen;
        whenMenuOpens(seen, {steps[i]});
        window->showSubtitleMenu();
        ASSERT_TRUE(seen.opened) << i;
        EXPECT_EQ(window->lastToolTip, tips[i]) << i;
    }
    EXPECT_EQ(window->controller->subtitleDelay, 0.0);
    SeenMenu after;
    whenMenuOpens(after, {});
    window->showSubtitleMenu();
    EXPECT_TRUE(after.texts.contains(QStringLiteral("Delay: +0.0 s"))) << after.texts.join('|').toStdString();
}

TEST_F(Menus, HardwareDecodingEntryTogglesWithItsToolTip)
{
    ASSERT_TRUE(window->controller->hardwareDecoding);
    SeenMenu seen;
    whenMenuOpens(seen, {QStringLiteral("Hardware decoding")});
    window->showSettingsMenu();
    ASSERT_TRUE(seen.opened);
    // The mark was recorded before the entry was triggered, so the menu shows it checked while the
    // controller is already off.
    EXPECT_TRUE(seen.checked.contains(QStringLiteral("Hardware decoding")));
    EXPECT_FALSE(window->controller->hardwareDecoding);
    EXPECT_EQ(window->lastToolTip, QStringLiteral("Hardware decoding off"));

    whenMenuOpens(seen, {QStringLiteral("Hardware decoding")});
    window->showSettingsMenu();
    EXPECT_TRUE(window->controller->hardwareDecoding);
    EXPECT_EQ(window->lastToolTip, QStringLiteral("Hardware decoding on"));
}

// Adding the open file to the playlist being played makes it the queue's last entry: the entry
// before it is now reachable, and the control bar says so once the library's job thread has
// walked the queue again.
TEST_F(Menus, AddingTheOpenFileToThePlayedPlaylistUpdatesTheNeighbours)
{
    const std::filesystem::path folder = CorvelaneTest::windowTestRoot() / "played-playlist";
    std::filesystem::create_directories(folder);
    // Overwriting lets the test run over copies left behind by a run that stopped at an assertion
    // before the removal at the end.
    for (const char* name : {"a.mkv", "b.mkv"})
        std::filesystem::copy_file(CorvelaneTest::fixture("window/grey.mkv"), folder / name,
                                   std::filesystem::copy_options::overwrite_existing);
    LibraryDatabase& database = window->library->database();
    const std::int64_t id = database.createPlaylist("Played now");
    ASSERT_NE(id, 0);
    ASSERT_TRUE(database.addToPlaylist(id, {libraryPath(folder / "b.mkv")}));
    ASSERT_TRUE(window->playPlaylist(id, 0));
    // The queue holds only b.mkv, so the file opened here has no entry before it and Previous
    // starts disabled. Once added, the queue is b.mkv, a.mkv.
    ASSERT_TRUE(window->openFile(QString::fromStdString((folder / "a.mkv").string())));
    auto button = [&](const char* name) {
        for (QToolButton* b : window->controlBar->findChildren<QToolButton*>())
            if (b->accessibleName() == QString::fromUtf8(name))
                return b;
        // The cast is needed: the lambda's return type is deduced, and a bare nullptr would
        // conflict with the pointer returned above.
        return static_cast<QToolButton*>(nullptr);
    };
    QToolButton* previous = button("Previous (comes with the playlist)");
    ASSERT_NE(previous, nullptr);
    EXPECT_FALSE(previous->isEnabled());

    SeenMenu playlists;
    auto* timer = new QTimer(qApp);
    timer->setInterval(20);
    QObject::connect(timer, &QTimer::timeout, qApp, [timer, &playlists] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu)
            return;
        timer->stop();
        timer->deleteLater();
        QAction* sub = findAction(menu, QStringLiteral("Add to playlist"));
        if (sub && sub->menu()) {
            playlists = readMenu(sub->menu());
            if (QAction* entry = findAction(sub->menu(), QStringLiteral("Played now")))
                entry->trigger();
        }
        menu->close();
    });
    timer->start();
    window->showVideoMenu(QPoint(600, 400));
    ASSERT_TRUE(playlists.texts.contains(QStringLiteral("Played now")));
    EXPECT_EQ(window->banner->text(), QStringLiteral("Added to the playlist"));
    // The banner and the queue have changed by the time the menu call returns; only the button's
    // state needs the wait below.
    EXPECT_EQ(window->playQueue.size(), 2u);
    EXPECT_TRUE(CorvelaneTest::waitUntil([&] { return previous->isEnabled(); }, 10000));
    EXPECT_EQ(previous->toolTip(), QStringLiteral("Previous file in the folder (PgUp)"));
    std::filesystem::remove_all(folder);
}
