/*
 * Checks what the main window shows around its pages: which bars and buttons are visible for a
 * page and width, how the top bar shrinks, how the banner treats messages and errors, and which
 * wording translateError gives. The page tests share a fixture with a shown window; they set the
 * state directly, call the matching update method and read the widgets. The narrow layout and the
 * visible controls are checked by tables of cases, as are the error texts, which need no window.
 */
#include "tests/support/WindowTestKit.h"

#include "library/pages/LibraryView.h"
#include "ui/controls/ControlBar.h"
#include "window/inspector/Inspector.h"
#include "window/main/ErrorTexts.h"
#include "window/main/MainWindow.h"

#include <QCoreApplication>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QSettings>
#include <QStackedWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <ostream>

using namespace CorvelaneVideo;
using CorvelaneTest::waitUntil;

namespace {

// Base for the plain tests and, joined with WithParamInterface, for the two window tables, so both
// kinds get a fresh window for each case.
class PagesFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        CorvelaneTest::startWithFreshSettings();
        window = std::make_unique<MainWindow>();
        // In Qt a widget counts as visible only while its ancestors are shown, so without this the
        // isVisible checks would all be false.
        window->show();
    }
    void TearDown() override { window.reset(); }

    void resizeTo(int width)
    {
        window->resize(width, 700);
        // Waits until the window has really taken the width, as later checks measure against it.
        // Being inside a helper, a failure here does not end the calling test.
        ASSERT_TRUE(waitUntil([&] { return window->width() == width && window->topBar->width() > 0; }, 3000));
    }

    std::unique_ptr<MainWindow> window;
};

}  // namespace

// One window width, with or without the inspector, and whether the layout should count as narrow.
struct NarrowCase {
    int width;
    bool inspectorOpen;
    bool narrow;
};

void PrintTo(const NarrowCase& c, std::ostream* out)
{
    *out << c.width << " px" << (c.inspectorOpen ? ", inspector open" : "");
}

class NarrowLayout : public PagesFixture, public ::testing::WithParamInterface<NarrowCase> {};

TEST_P(NarrowLayout, DependsOnWidthAndInspector)
{
    const NarrowCase c = GetParam();
    resizeTo(c.width);
    window->inspector->setVisible(c.inspectorOpen);
    // A fixed width makes the limits in the table exact, whatever width the inspector would take
    // by itself.
    window->inspector->setFixedWidth(500);
    EXPECT_EQ(window->isNarrowLayout(), c.narrow);
}

// The pairs sit on both sides of the limits: 1099 is narrow and 1100 is not; with the 500 px
// inspector open 1479 is narrow and 1480 is not, which leaves 980 px beside it. At 1400 the
// inspector alone makes the difference.
INSTANTIATE_TEST_SUITE_P(Pages, NarrowLayout,
                         ::testing::Values(NarrowCase{1099, false, true}, NarrowCase{1100, false, false},
                                           NarrowCase{1400, true, true}, NarrowCase{1500, true, false},
                                           NarrowCase{1479, true, true}, NarrowCase{1480, true, false}, NarrowCase{1400, false, false}));

// The first three fields are the state to set, the other four say which parts must then be
// visible.
struct ChromeCase {
    int page;  // 0 start, 1 player, 2 library
    int width;
    bool navOpen;
    bool sidebar;
    bool navButton;
    bool controlBar;
    bool libraryButton;
};

void PrintTo(const ChromeCase& c, std::ostream* out)
{
    *out << "page " << c.page << ", " << c.width << " px" << (c.navOpen ? ", navigation open" : "");
}

class Chrome : public PagesFixture, public ::testing::WithParamInterface<ChromeCase> {};

TEST_P(Chrome, FollowsPageAndWidth)
{
    const ChromeCase c = GetParam();
    resizeTo(c.width);
    window->pages->setCurrentIndex(c.page);
    window->navOpen = c.navOpen;
    // The page and navOpen were set directly, so the visibility has to be brought up to date
    // before it is read.
    window->updateChrome();
    EXPECT_EQ(window->sidebar->isVisible(), c.sidebar);
    EXPECT_EQ(window->navButton->isVisible(), c.navButton);
    EXPECT_EQ(window->controlBar->isVisible(), c.controlBar);
    EXPECT_EQ(window->libraryButton->isVisible(), c.libraryButton);
    EXPECT_FALSE(window->backButton->isVisible());  // no file with video is open
}

// On the start and library pages a wide window shows the sidebar and a narrow one the navigation
// button, with the sidebar back while navigation is open. The player page shows neither, even with
// navOpen set, and has the library button instead.
INSTANTIATE_TEST_SUITE_P(Pages, Chrome,
                         ::testing::Values(ChromeCase{0, 1400, false, true, false, false, false},
                                           ChromeCase{0, 1099, false, false, true, false, false},
                                           ChromeCase{0, 1099, true, true, true, false, false},
                                           ChromeCase{2, 1400, false, true, false, true, false},
                                           ChromeCase{2, 1099, false, false, true, true, false},
                                           ChromeCase{1, 1400, false, false, false, true, true},
                                           ChromeCase{1, 1099, true, false, false, true, true}));

// Choosing a page closes the navigation again, so at 1099 px the sidebar goes after Favorites is
// picked. Favorites appears on the library page, index 2.
TEST_F(PagesFixture, TheNavigationButtonBringsTheSidebarBackUntilAPageIsChosen)
{
    resizeTo(1099);
    window->showPage(Sidebar::Library);
    EXPECT_FALSE(window->sidebar->isVisible());
    window->navButton->click();
    EXPECT_TRUE(window->sidebar->isVisible());
    window->showPage(Sidebar::Favorites);
    EXPECT_FALSE(window->sidebar->isVisible());
    EXPECT_EQ(window->pages->currentIndex(), 2);
}

namespace {

// 0 full, 1 short brand, 2 compact navigation, 3 short buttons, 4 brand hidden.
int compactness(const MainWindow& w)
{
    // Asks whether the button is shown within the top bar, whatever the state of the window. The
    // tests run from the strongest step to the weakest, so the highest level reached is returned.
    if (!w.brandButton->isVisibleTo(w.topBar))
        return 4;
    if (w.openButton->text() == "Open")
        return 3;
    if (w.libraryButton->property("compact").toBool())
        return 2;
    if (w.brandButton->text() == "CORVELANE")
        return 1;
    return 0;
}

}  // namespace

TEST_F(PagesFixture, TopBarSweepNeverLessCompactWhenNarrowerAndWideningRestoresInOneCall)
{
    window->pages->setCurrentIndex(1);  // every top-bar button shows
    window->updateChrome();
    // -1 means there is no wider level to compare with yet.
    int previous = -1;
    int narrowest = 0;
    for (int width = 1920; width >= 640; width -= 40) {
        resizeTo(width);
        window->updateTopBar();
        const int level = compactness(*window);
        if (previous >= 0) {
            EXPECT_GE(level, previous) << "at " << width << " px";
        }
        previous = level;
        narrowest = level;
    }
    // If the bar never shrank, every level would be 0 and the comparisons in the loop would pass
    // for nothing.
    EXPECT_GT(narrowest, 0);
    resizeTo(1920);
    // A single call has to undo all the steps at once, not one step per call.
    window->updateTopBar();
    EXPECT_EQ(compactness(*window), 0);
    EXPECT_EQ(window->brandButton->text(), "CORVELANE  VIDEO");
    EXPECT_EQ(window->backButton->text(), "Back to video");
    EXPECT_LE(window->topBarNeededWidth(), window->topBar->width());
}

TEST_F(PagesFixture, AnErrorOutlivesTheExpiryOfTheMessageBefore)
{
    window->showMessage("Saved", 30);
    EXPECT_TRUE(window->banner->isVisible());
    EXPECT_TRUE(window->banner->property("info").toBool());
    window->showError("The file could not be read: broken");
    EXPECT_FALSE(window->banner->property("info").toBool());
    // Well past the 30 ms of the message, whose expiry must not take down the error that replaced
    // it.
    QTest::qWait(120);
    EXPECT_TRUE(window->banner->isVisible());
    EXPECT_EQ(window->banner->text(), "The file could not be read: broken");
}

TEST_F(PagesFixture, AMessageExpiresAndZeroMillisecondsPersists)
{
    window->showMessage("Short", 30);
    EXPECT_TRUE(waitUntil([&] { return !window->banner->isVisible(); }, 3000));
    window->showMessage("Stays", 0);
    QTest::qWait(100);
    EXPECT_TRUE(window->banner->isVisible());
    // Zero means no expiry at all, so no timer may be left running from the short message either.
    EXPECT_FALSE(window->messageTimer.isActive());
}

// Both calls take an empty text as a request to hide the banner, which is how a caller clears it.
TEST_F(PagesFixture, EmptyTextsHideTheBanner)
{
    window->showError("Something");
    window->showError("");
    EXPECT_FALSE(window->banner->isVisible());
    window->showMessage("Something", 0);
    window->showMessage("", 0);
    EXPECT_FALSE(window->banner->isVisible());
}

TEST_F(PagesFixture, AMessageReplacesAnErrorAndTheLabelShowsPlainText)
{
    window->showError("<b>bold</b>");
    // With Qt's automatic format a text with tags would be rendered as markup; error texts can
    // carry file names, so they must show as they are.
    EXPECT_EQ(window->banner->textFormat(), Qt::PlainText);
    window->showMessage("Next", 0);
    EXPECT_TRUE(window->banner->property("info").toBool());
    EXPECT_EQ(window->banner->text(), "Next");
}

struct ErrorCase {
    const char* message;
    const char* shown;
};

void PrintTo(const ErrorCase& c, std::ostream* out) { *out << '"' << c.message << '"'; }

// Needs no window, as translateError works on a string alone.
class TranslateError : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(TranslateError, KnownPrefixesAndTheExclusiveModeAdvice)
{
    EXPECT_EQ(translateError(QString::fromUtf8(GetParam().message)), QString::fromUtf8(GetParam().shown));
}

// The sound row is the one that comes back changed, with advice in place of the device error; the
// other five, the empty text among them, must return as they went in.
INSTANTIATE_TEST_SUITE_P(
    Pages, TranslateError,
    ::testing::Values(
        ErrorCase{"The file could not be read: Invalid data found when processing input",
                  "The file could not be read: Invalid data found when processing input"},
        ErrorCase{"Sound: the device is in use by another program (0x8889000A)",
                  "The audio device is in use by another program (exclusive mode). The video plays without sound. "
                  "Close that program or choose another device in the Sound panel (E)."},
        ErrorCase{"The subtitles could not be read: line 3", "The subtitles could not be read: line 3"},
        ErrorCase{"the file could not be read: lower case stays", "the file could not be read: lower case stays"},
        ErrorCase{"Open a video first.", "Open a video first."}, ErrorCase{"", ""}));
