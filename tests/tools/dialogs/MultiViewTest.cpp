/*
 * Runs the multi-view window with real clips and controllers but fake sound outputs. The fixture
 * resets the settings, builds the window and records each output that the window's factory hands
 * out, so a test can read the gain a tile's sound receives. Tests load files into tiles, then act
 * through the window's methods or through simulated keys, clicks and drops. Seeking, playback and
 * window state settle over time, so those checks poll with waitUntil. Tests that send keys call
 * activate first.
 */
#include "tests/tools/dialogs/DialogTestParts.h"
#include "tests/fakes/FakeSoundOutput.h"
#include "tests/support/WindowTestKit.h"

#include "playback/controller/PlaybackController.h"
#include "render/widget/VideoRenderer.h"
#include "tools/dialogs/MultiViewWindow.h"
#include "ui/controls/ControlBar.h"

#include <QApplication>
#include <QCursor>
#include <QCheckBox>
#include <QFrame>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QTimer>
#include <QUrl>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace CorvelaneVideo {
namespace {

using CorvelaneTest::FakeSoundOutput;
using CorvelaneTest::waitUntil;
using DialogTest::wide;

std::wstring clip(const char* name) { return wide(CorvelaneTest::fixture(std::string("dialogs/") + name)); }

// Compared as a piece of the frame's style sheet, so it must match the window's own text to the
// character.
const QString selectedBorder = QStringLiteral("border:2px solid #d6a46d");

class MultiView : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Reset before the window is built, so the starting values the tests count on, such as
        // four tiles and a volume of 0.8, do not depend on an earlier test.
        CorvelaneTest::startWithFreshSettings();
        window = std::make_unique<MultiViewWindow>(nullptr, [this] {
            auto output = std::make_unique<FakeSoundOutput>(FakeSoundOutput::Pace::RealTime);
            // The pointer is noted before the move below, which leaves the local one empty.
            // Entries follow the order in which outputs are created.
            outputs.push_back(output.get());
            return std::unique_ptr<Corvelane::IAudioBackend>(std::move(output));
        });
    }
    // Destroys the tiles with their controllers, and with them the outputs; the pointers in
    // outputs must not be used after this.
    void TearDown() override { window.reset(); }

    // Shows the window and waits until Qt counts it as the active one, the state the keyboard
    // tests start from.
    void activate()
    {
        window->show();
        QApplication::setActiveWindow(window.get());
        ASSERT_TRUE(waitUntil([&] { return QApplication::activeWindow() == window.get(); }, 5000));
    }
    void key(int code, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::keyClick(window.get(), static_cast<Qt::Key>(code), modifiers);
    }
    int loadedTiles() const
    {
        // A tile counts as loaded when it has a controller; empty tiles have none.
        int loaded = 0;
        for (int i = 0; i < window->tileCount(); ++i)
            loaded += window->tile(i).controller ? 1 : 0;
        return loaded;
    }
    QString caption(int index) const { return window->tile(index).label->text(); }

    std::vector<FakeSoundOutput*> outputs;  // owned by the tiles' controllers
    std::unique_ptr<MultiViewWindow> window;
};

TEST_F(MultiView, NewWindowShowsFourEmptyTilesWithTheFirstSelected)
{
    ASSERT_EQ(window->tileCount(), 4);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(caption(i), QString::number(i + 1) + QStringLiteral(" · empty: drop a file or press O"));
    EXPECT_TRUE(window->tile(0).frame->styleSheet().contains(selectedBorder));
    EXPECT_FALSE(window->tile(1).frame->styleSheet().contains(selectedBorder));
    // Three is not a grid size. The call is refused and the four tiles stay.
    EXPECT_FALSE(window->setWindowCount(3));
    EXPECT_EQ(window->tileCount(), 4);
}

TEST_F(MultiView, LoadingGrowsTheGridAndDropsFilesBeyondSix)
{
    ASSERT_TRUE(window->setWindowCount(1));
    // Three files do not fit one tile, and as there is no grid of three it grows to four, with the
    // last tile left empty.
    window->loadFiles({clip("red.mkv"), clip("green.mkv"), clip("blue.mkv")});
    EXPECT_EQ(window->tileCount(), 4);
    EXPECT_EQ(loadedTiles(), 3);
    EXPECT_TRUE(window->tile(3).path.empty());
    EXPECT_EQ(caption(0), QStringLiteral("1 · red.mkv   ♪ sound"));
    EXPECT_EQ(caption(1), QStringLiteral("2 · green.mkv"));

    // Three tiles are taken and four files arrive, one more than six tiles can hold. Yellow fills
    // tile 3, red and green go to the new tiles 4 and 5, and blue is dropped.
    window->loadFiles({clip("yellow.mkv"), clip("red.mkv"), clip("green.mkv"), clip("blue.mkv")});
    EXPECT_EQ(window->tileCount(), 6);
    EXPECT_EQ(loadedTiles(), 6);
    EXPECT_EQ(window->tile(5).path, clip("green.mkv"));

    // The selected tile is among those removed by the change to two, so the selection has to fall
    // back to tile 0.
    window->selectTile(4);
    window->setWindowCount(2);
    EXPECT_EQ(window->tileCount(), 2);
    EXPECT_EQ(window->selectedTile(), 0);
    EXPECT_EQ(loadedTiles(), 2);
}

TEST_F(MultiView, AFileThatFailsKeepsItsTileEmpty)
{
    EXPECT_FALSE(window->loadIntoTile(0, L"/no/such/file.mkv", 0.0));
    // Index 7 lies outside the four tiles and must be refused like the missing file above.
    EXPECT_FALSE(window->loadIntoTile(7, clip("red.mkv"), 0.0));
    EXPECT_EQ(loadedTiles(), 0);
    EXPECT_EQ(caption(0), QStringLiteral("1 · empty: drop a file or press O"));
}

TEST_F(MultiView, SeekingTogetherStopsShortOfEachTilesEnd)
{
    window->loadFiles({clip("long30.mkv"), clip("red.mkv")});
    auto* seekTogether = window->findChild<QCheckBox*>();
    ASSERT_NE(seekTogether, nullptr);
    seekTogether->setChecked(true);
    window->seek(20.0);
    PlaybackController* first = window->tile(0).controller.get();
    PlaybackController* second = window->tile(1).controller.get();
    // A tile whose clip is shorter than the target stops 0.1 seconds before its end: a clip of 5
    // seconds would go to 4.9. Landing on the end itself could put the controller into Ended,
    // which is checked below.
    const double secondEnd = std::max(second->duration - 0.1, 0.0);
    EXPECT_TRUE(waitUntil([&] { return std::abs(first->position() - 20.0) < 0.05; }, 5000)) << first->position();
    EXPECT_TRUE(waitUntil([&] { return std::abs(second->position() - secondEnd) < 0.05; }, 5000)) << second->position();
    EXPECT_NE(second->state, PlaybackController::Ended);

    // With the box cleared, seek moves the selected tile alone, so the second one must stay where
    // the joint seek left it.
    seekTogether->setChecked(false);
    window->seek(3.0);
    EXPECT_TRUE(waitUntil([&] { return std::abs(first->position() - 3.0) < 0.05; }, 5000));
    EXPECT_NEAR(second->position(), secondEnd, 0.05);
}

TEST_F(MultiView, KeysDriveVolumeSelectionAndSeeking)
{
    window->loadFiles({clip("long30.mkv")});
    activate();
    key(Qt::Key_M);
    EXPECT_TRUE(window->windowMuted());
    // Turning the volume down lowers 0.80 to 0.75 but keeps the mute; turning it up goes back to
    // 0.80 and lifts the mute.
    key(Qt::Key_Down);
    EXPECT_TRUE(window->windowMuted());
    EXPECT_NEAR(window->windowVolume(), 0.75f, 1e-5);
    key(Qt::Key_Up);
    EXPECT_FALSE(window->windowMuted());
    // Six more steps of 0.05 would make 1.10, so this reaches the upper limit of 1.0.
    for (int i = 0; i < 6; ++i)
        key(Qt::Key_Up);
    EXPECT_FLOAT_EQ(window->windowVolume(), 1.0f);

    // Shift with an arrow makes a long jump: one to the right must land past 25 seconds, and two
    // to the left must be back at the start.
    key(Qt::Key_Right, Qt::ShiftModifier);
    PlaybackController* controller = window->tile(0).controller.get();
    EXPECT_TRUE(waitUntil([&] { return std::abs(controller->position() - 29.9) < 0.05 || controller->position() > 25.0; }, 5000));
    key(Qt::Key_Left, Qt::ShiftModifier);
    key(Qt::Key_Left, Qt::ShiftModifier);
    EXPECT_TRUE(waitUntil([&] { return controller->position() < 0.05; }, 5000)) << controller->position();

    // There is no fifth tile, so 5 changes nothing, while 3 selects index 2. Two tabs then go from
    // 2 to 3 and wrap round to 0.
    key(Qt::Key_5);
    EXPECT_EQ(window->selectedTile(), 0);
    key(Qt::Key_3);
    EXPECT_EQ(window->selectedTile(), 2);
    key(Qt::Key_Tab);
    key(Qt::Key_Tab);
    EXPECT_EQ(window->selectedTile(), 0);
    key(Qt::Key_M, Qt::ControlModifier);  // passes on to the focused widget
    EXPECT_FALSE(window->windowMuted());
}

TEST_F(MultiView, ADropOnATileLoadsItThereAndTheRestGrowTheGrid)
{
    window->loadFiles({clip("red.mkv"), clip("green.mkv"), clip("blue.mkv"), clip("yellow.mkv")});
    activate();
    // The drop point is computed from the frame's size, which is usable only once the layout has
    // spread the tiles.
    ASSERT_TRUE(waitUntil([&] { return window->tile(2).frame->width() > 100; }, 5000));
    QFrame* third = window->tile(2).frame;
    // The event is delivered to the window, so the centre of the tile has to be given in window
    // coordinates.
    const QPointF onThird = third->mapTo(window.get(), QPointF(third->rect().center()));
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(QString::fromStdWString(clip("long30.mkv"))),
                  QUrl::fromLocalFile(QString::fromStdWString(clip("red.mkv")))});
    QDropEvent drop(onThird, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    // Straight to the window: QApplication only passes drops on while a drag it knows runs.
    static_cast<QObject*>(window.get())->event(&drop);
    EXPECT_TRUE(drop.isAccepted());
    // The first file replaces the clip already in the tile under the pointer. The other four
    // tiles' places being settled, the second file needs a fifth one: the grid grows to six and
    // tile 5 stays empty.
    EXPECT_EQ(window->tile(2).path, clip("long30.mkv"));
    EXPECT_EQ(window->selectedTile(), 2);
    ASSERT_EQ(window->tileCount(), 6);
    EXPECT_EQ(window->tile(4).path, clip("red.mkv"));
    EXPECT_TRUE(window->tile(5).path.empty());
}

TEST_F(MultiView, EscapeLeavesFullScreenBeforeTheMaximisedTile)
{
    activate();
    // A double click enlarges this tile and hides the others. Each Escape then undoes one level:
    // the first ends full screen and keeps tile 1 enlarged, the second brings the grid back, shown
    // by -1.
    QTest::mouseDClick(window->tile(1).renderer, Qt::LeftButton);
    EXPECT_EQ(window->maximisedTile(), 1);
    EXPECT_FALSE(window->tile(0).frame->isVisible());
    key(Qt::Key_F);
    ASSERT_TRUE(waitUntil([&] { return window->isFullScreen(); }, 5000));
    key(Qt::Key_Escape);
    EXPECT_TRUE(waitUntil([&] { return !window->isFullScreen(); }, 5000));
    EXPECT_EQ(window->maximisedTile(), 1);
    key(Qt::Key_Escape);
    EXPECT_EQ(window->maximisedTile(), -1);
    EXPECT_TRUE(window->tile(0).frame->isVisible());
}

TEST_F(MultiView, AnOpenMenuKeepsItsOwnKeys)
{
    activate();
    QMenu menu(window.get());
    menu.addAction(QStringLiteral("one"));
    menu.addAction(QStringLiteral("two"));
    menu.popup(window->mapToGlobal(QPoint(100, 100)));
    // The keys are sent once the menu is the active popup, the state in which the window has to
    // leave them alone.
    ASSERT_TRUE(waitUntil([&] { return QApplication::activePopupWidget() == &menu; }, 5000));
    const float before = window->windowVolume();
    QTest::keyClick(&menu, Qt::Key_Down);
    QTest::keyClick(&menu, Qt::Key_Up);
    EXPECT_FLOAT_EQ(window->windowVolume(), before);
    QTest::keyClick(&menu, Qt::Key_Escape);
    EXPECT_FALSE(window->isFullScreen());
}

// The window opens at its own size: the one-line hint above the grid wraps instead of widening
// the window's minimum (a window manager refuses anything narrower than that).
TEST_F(MultiView, OpensAt1280By800)
{
    window->show();
    ASSERT_TRUE(waitUntil([&] { return window->isVisible(); }, 5000));
    EXPECT_EQ(window->size(), QSize(1280, 800));
    // The hint is what the layout asks for and minimumWidth is what was set on the window; neither
    // may exceed the opening width.
    EXPECT_LE(window->minimumSizeHint().width(), 1280);
    EXPECT_LE(window->minimumWidth(), 1280);
}

// The speed and audio-track menus open just above their buttons on the bar, where the pointer
// is not: their bottom edge 6 pixels above the button's top, their left edge on the button's.
TEST_F(MultiView, TheBarsMenusOpenAboveTheirButtons)
{
    ASSERT_TRUE(window->loadIntoTile(0, clip("red.mkv"), 0.0));
    window->move(100, 60);
    activate();
    // Puts the pointer far from the buttons, so a menu that opened at the pointer would show a
    // different position.
    QCursor::setPos(1700, 20);
    ControlBar* bar = window->controlBar();
    struct Opening {
        const char* name;
        QWidget* button;
        void (ControlBar::*request)();
    };
    for (const Opening& opening : {Opening{"speed", bar->speedButton(), &ControlBar::speedRequested},
                                   Opening{"audio tracks", bar->audioTracksButton(), &ControlBar::audioTracksRequested}}) {
        // Stays at this value if no menu appears, which the assertion after the request reports.
        QPoint shownAt(-1, -1);
        QSize hint;
        QTimer probe;
        probe.setInterval(20);
        // The request returns only after its menu has closed, so the menu is examined from a timer
        // that fires while it is open. Position and size are noted first, then the menu is closed
        // to let the request return.
        QObject::connect(&probe, &QTimer::timeout, [&] {
            if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget()); menu && menu->isVisible()) {
                shownAt = menu->pos();
                hint = menu->sizeHint();
                menu->close();
            }
        });
        probe.start();
        (bar->*opening.request)();
        probe.stop();
        ASSERT_NE(shownAt, QPoint(-1, -1)) << opening.name << " menu never opened";
        const QPoint button = opening.button->mapToGlobal(QPoint(0, 0));
        // For a button at (300, 700) and a menu 120 pixels high, the menu must stand at (300,
        // 574).
        EXPECT_EQ(shownAt, QPoint(button.x(), button.y() - hint.height() - 6))
            << opening.name << " menu at " << shownAt.x() << "," << shownAt.y() << ", its button at " << button.x()
            << "," << button.y();
    }
}

// Play right after loading: no tile's clock runs before every tile has drawn its first picture,
// the slow first draw of each, so no tile starts with pictures already late.
TEST_F(MultiView, PlayingStartsOnceEveryTileHasShownItsFirstPicture)
{
    activate();
    window->loadFiles({clip("red.mkv"), clip("green.mkv"), clip("blue.mkv"), clip("yellow.mkv")});
    // -1 marks a tile that has not started yet; the wait below ends when none is left.
    std::vector<long long> shownAtStart(4, -1);
    for (int i = 0; i < 4; ++i) {
        PlaybackController* c = window->tile(i).controller.get();
        // Notes how many pictures the tile had shown at the moment it began to play. The index and
        // controller are captured by value because they change with each round of the loop.
        QObject::connect(c, &PlaybackController::stateChanged, [&, i, c](PlaybackController::State state) {
            if (state == PlaybackController::Playing)
                shownAtStart[static_cast<std::size_t>(i)] = c->picturesShown;
        });
    }
    window->playAll();
    EXPECT_TRUE(window->anyPlaying());
    EXPECT_TRUE(waitUntil([&] { return std::count(shownAtStart.begin(), shownAtStart.end(), -1) == 0; }, 5000));
    for (int i = 0; i < 4; ++i)
        EXPECT_GE(shownAtStart[static_cast<std::size_t>(i)], 1) << "tile " << i + 1 << " played before its picture";
    // Paused while waiting: nothing starts later.
    window->pauseAll();
    window->loadIntoTile(0, clip("red.mkv"), 0.0);
    window->playAll();
    window->pauseAll();
    EXPECT_FALSE(window->anyPlaying());
    // Keeps events running for 300 ms, so that a start still pending after the pause would show
    // itself.
    QTest::qWait(300);
    EXPECT_EQ(window->tile(0).controller->state, PlaybackController::Paused);
}

// The gain the engine gives its output: mute and volume reach the device as one gain.
TEST_F(MultiView, OnlyTheSelectedTileIsHeard)
{
    window->loadFiles({clip("red.mkv"), clip("green.mkv")});
    // Each loaded clip asked the factory for one output, so the indexes below match the tiles.
    ASSERT_EQ(outputs.size(), 2u);
    window->selectTile(1);
    window->playAll();
    EXPECT_TRUE(window->anyPlaying());
    // The tile that is not selected plays on with a gain of 0, while the selected one gets the
    // window's volume of 0.8. Selecting the other tile swaps the two gains during playback.
    EXPECT_FLOAT_EQ(outputs[0]->volume(), 0.0f);
    EXPECT_FLOAT_EQ(outputs[1]->volume(), 0.8f);
    window->selectTile(0);
    EXPECT_FLOAT_EQ(outputs[0]->volume(), 0.8f);
    EXPECT_FLOAT_EQ(outputs[1]->volume(), 0.0f);
    activate();
    key(Qt::Key_M);
    EXPECT_FLOAT_EQ(outputs[0]->volume(), 0.0f);
    window->pauseAll();
    EXPECT_FALSE(window->anyPlaying());
}

}  // namespace
}  // namespace CorvelaneVideo
