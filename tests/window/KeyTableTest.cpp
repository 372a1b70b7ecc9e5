/*
 * Checks how key presses become player actions and what those actions do to the window. The first
 * tests need no window and call actionForKey and speedText against tables of expected results. The
 * PlayerKeys tests build a real MainWindow and reach it through press(), which meets the event
 * filter's rules on page, focus and active window, or through runAction(), which goes past them.
 * Results are read from the window, its controller, the settings, the tool tip and the banner. The
 * last test stores a setting before the window exists.
 */
#include "tests/support/WindowTestKit.h"

#include "library/pages/WelcomeView.h"
#include "platform/window/TestSeam.h"
#include "ui/controls/ControlBar.h"
#include "window/inspector/Inspector.h"
#include "window/main/MainWindow.h"
#include "window/main/PlayerActions.h"
#include "window/main/PlayerTables.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QSettings>
#include <QStackedWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <utility>
#include <vector>

using namespace CorvelaneVideo;

namespace {

struct KeyRow {
    int key;
    Qt::KeyboardModifiers modifiers;
    bool fullScreen;
    int action;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// KeyRow. Hex output is sticky on a stream, hence the std::dec before the action number, which
// would otherwise print in hex too.
void PrintTo(const KeyRow& row, std::ostream* out)
{
    *out << "key 0x" << std::hex << row.key << " modifiers 0x" << row.modifiers.toInt() << std::dec
         << (row.fullScreen ? " in full screen" : "") << " -> " << row.action;
}

constexpr Qt::KeyboardModifiers none = Qt::NoModifier;
constexpr Qt::KeyboardModifiers shift = Qt::ShiftModifier;

class KeyTableRows : public ::testing::TestWithParam<KeyRow> {};

}  // namespace

TEST_P(KeyTableRows, MapToTheirAction)
{
    const KeyRow& row = GetParam();
    EXPECT_EQ(actionForKey(row.key, row.modifiers, row.fullScreen), row.action);
}

// Besides the plain mappings, the rows fix where a modifier or the screen mode matters. Shift
// turns Left into the long seek and PageUp into a chapter step, yet changes nothing for Up and A.
// Escape maps to an action in full screen and to NoAction outside it. The NoAction rows at the end
// name keys that must stay free, such as End, Delete, Tab and the digits tested.
INSTANTIATE_TEST_SUITE_P(
    KeyTable, KeyTableRows,
    ::testing::Values(
        KeyRow{Qt::Key_Space, none, false, TogglePlay}, KeyRow{Qt::Key_MediaTogglePlayPause, none, false, TogglePlay},
        KeyRow{Qt::Key_MediaPlay, none, false, Play}, KeyRow{Qt::Key_MediaPause, none, false, Pause},
        KeyRow{Qt::Key_MediaStop, none, false, Stop}, KeyRow{Qt::Key_Left, none, false, SeekBack},
        KeyRow{Qt::Key_Right, none, false, SeekForward}, KeyRow{Qt::Key_Left, shift, false, SeekBackLong},
        KeyRow{Qt::Key_Right, shift, false, SeekForwardLong}, KeyRow{Qt::Key_Up, none, false, VolumeUp},
        KeyRow{Qt::Key_Up, shift, false, VolumeUp}, KeyRow{Qt::Key_Down, none, false, VolumeDown},
        KeyRow{Qt::Key_F, none, false, ToggleFullScreen}, KeyRow{Qt::Key_Return, none, false, ToggleFullScreen},
        KeyRow{Qt::Key_Enter, none, true, ToggleFullScreen}, KeyRow{Qt::Key_Escape, none, true, LeaveFullScreen},
        KeyRow{Qt::Key_Escape, none, false, NoAction}, KeyRow{Qt::Key_M, none, false, ToggleMute},
        KeyRow{Qt::Key_A, none, false, NextAudioTrack}, KeyRow{Qt::Key_A, shift, false, NextAudioTrack},
        KeyRow{Qt::Key_I, none, false, ToggleDetails}, KeyRow{Qt::Key_S, none, false, NextSubtitleTrack},
        KeyRow{Qt::Key_Z, none, false, SubtitleEarlier}, KeyRow{Qt::Key_X, none, false, SubtitleLater},
        KeyRow{Qt::Key_H, none, false, ToggleHardwareDecoding}, KeyRow{Qt::Key_E, none, false, ToggleSoundPanel},
        KeyRow{Qt::Key_L, none, false, ToggleLibrary}, KeyRow{Qt::Key_PageUp, none, false, PreviousFile},
        KeyRow{Qt::Key_MediaPrevious, none, false, PreviousFile}, KeyRow{Qt::Key_PageDown, none, false, NextFile},
        KeyRow{Qt::Key_MediaNext, none, false, NextFile}, KeyRow{Qt::Key_Home, none, false, SeekToStart},
        KeyRow{Qt::Key_PageUp, shift, false, PreviousChapter}, KeyRow{Qt::Key_PageDown, shift, false, NextChapter},
        KeyRow{Qt::Key_Backslash, none, false, ABRepeat}, KeyRow{Qt::Key_BracketLeft, none, false, Slower},
        KeyRow{Qt::Key_BracketRight, none, false, Faster}, KeyRow{Qt::Key_Backspace, none, false, NormalSpeed},
        KeyRow{Qt::Key_Comma, none, false, PreviousFrame}, KeyRow{Qt::Key_Period, none, false, NextFrame},
        KeyRow{Qt::Key_P, none, false, Snapshot}, KeyRow{Qt::Key_T, none, false, ToggleAlwaysOnTop},
        KeyRow{Qt::Key_J, none, false, SoundEarlier}, KeyRow{Qt::Key_K, none, false, SoundLater},
        KeyRow{Qt::Key_V, none, false, TogglePicturePanel}, KeyRow{Qt::Key_D, none, false, ShowAnalyzer},
        KeyRow{Qt::Key_R, none, false, CycleScale}, KeyRow{Qt::Key_End, none, false, NoAction},
        KeyRow{Qt::Key_Delete, none, false, NoAction}, KeyRow{Qt::Key_0, none, false, NoAction},
        KeyRow{Qt::Key_5, none, false, NoAction}, KeyRow{Qt::Key_9, none, true, NoAction},
        KeyRow{Qt::Key_Q, none, false, NoAction}, KeyRow{Qt::Key_Tab, none, false, NoAction}));

// Works backwards from the table: it tries a wide sweep of keys and marks the actions that come
// out, so an action added without a key fails here under its own number. An action whose key needs
// a modifier other than Shift would not be found.
TEST(KeyTable, EveryActionHasAKey)
{
    // Action numbers index this vector directly, hence one slot more than the last action.
    // actionForKey must stay within 0 to lastPlayerAction for every key tried, or the write below
    // leaves the vector.
    std::vector<bool> reached(lastPlayerAction + 1, false);
    // Half-open ranges: the ASCII keys, then the block where Qt numbers keys without a character,
    // such as Escape, the arrows and the media keys. With two modifiers and two screen modes that
    // makes (128 + 512) * 4 = 2560 lookups.
    const std::pair<int, int> ranges[] = {{0, 0x80}, {0x01000000, 0x01000200}};
    for (const auto& [first, end] : ranges)
        for (int key = first; key < end; ++key)
            for (Qt::KeyboardModifiers modifiers : {none, shift})
                for (bool fullScreen : {false, true})
                    reached[static_cast<std::size_t>(actionForKey(key, modifiers, fullScreen))] = true;
    // Starts at 1 because slot 0 is no action that needs a key.
    for (int action = 1; action <= lastPlayerAction; ++action)
        EXPECT_TRUE(reached[static_cast<std::size_t>(action)]) << action;
}

struct SpeedRow {
    double speed;
    const char* text;
};

void PrintTo(const SpeedRow& row, std::ostream* out) { *out << row.speed << " -> " << row.text; }

class SpeedTexts : public ::testing::TestWithParam<SpeedRow> {};

TEST_P(SpeedTexts, UseTheFewestDecimalsThatShowTheSpeed)
{
    // Both sides are compared as UTF-8 bytes, so the × in the expected text is matched exactly.
    EXPECT_EQ(speedText(GetParam().speed).toStdString(), GetParam().text);
}

// Trailing zeros go, so 1.0 reads 1× and 0.5 reads 0.5×, while 0.25 keeps both decimals. 1.1 and
// 0.3 have no exact binary form and must still come out with one decimal.
INSTANTIATE_TEST_SUITE_P(SpeedText, SpeedTexts,
                         ::testing::Values(SpeedRow{0.25, "0.25×"}, SpeedRow{0.5, "0.5×"}, SpeedRow{0.75, "0.75×"},
                                           SpeedRow{1.0, "1×"}, SpeedRow{1.25, "1.25×"}, SpeedRow{1.5, "1.5×"},
                                           SpeedRow{1.75, "1.75×"}, SpeedRow{2.0, "2×"}, SpeedRow{3.0, "3×"},
                                           SpeedRow{4.0, "4×"}, SpeedRow{1.1, "1.1×"}, SpeedRow{0.3, "0.3×"}));

namespace {

// Gives each test a shown MainWindow over fresh settings. The window is held by pointer so that it
// can be built after the settings are reset and destroyed before they are cleared.
class PlayerKeys : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Has to come before the window is made, since MainWindow reads its stored settings while
        // it is constructed.
        CorvelaneTest::startWithFreshSettings();
        window = std::make_unique<MainWindow>();
        window->show();
        QApplication::setActiveWindow(window.get());
        // Activation may arrive later through the event loop. The result of the wait is not
        // checked here, so a test that depends on it asserts the active window itself.
        CorvelaneTest::waitUntil([&] { return QApplication::activeWindow() == window.get(); }, 2000);
    }
    void TearDown() override
    {
        // The window goes first, so that anything it might store on its way out is cleared as
        // well.
        window.reset();
        QSettings().clear();
    }

    // A key press through the application, as the keyboard would deliver it; true when the
    // window's filter took it.
    bool press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier, bool autoRepeat = false)
    {
        // The event goes straight to the window's filter and is not passed on to the target
        // afterwards. False therefore means only that the filter let it through, not that the
        // target ignored it.
        QKeyEvent event(QEvent::KeyPress, key, modifiers, QString(), autoRepeat);
        QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : window.get();
        // The call is made through QObject, where eventFilter is public and virtual, so it reaches
        // MainWindow's override whatever access that has.
        return static_cast<QObject*>(window.get())->eventFilter(target, &event);
    }

    // A hidden banner reads as empty, so text left over from an earlier message cannot satisfy a
    // comparison.
    QString bannerText() const { return window->banner->isHidden() ? QString() : window->banner->text(); }

    std::unique_ptr<MainWindow> window;
};

}  // namespace

TEST_F(PlayerKeys, MappedKeysAreTakenAndOthersPassIncludingAutoRepeat)
{
    ASSERT_EQ(QApplication::activeWindow(), window.get());
    // The page has to be set first, because arrow keys are taken on the player page but left alone
    // on the start page.
    window->pages->setCurrentWidget(window->playerPage);
    EXPECT_TRUE(press(Qt::Key_Down));
    EXPECT_FALSE(press(Qt::Key_End));
    // V and M alone are mapped, so these two show that Ctrl and Alt keep a key from counting as
    // its plain form.
    EXPECT_FALSE(press(Qt::Key_V, Qt::ControlModifier));
    EXPECT_FALSE(press(Qt::Key_M, Qt::AltModifier));
    const float before = window->volume;
    EXPECT_TRUE(press(Qt::Key_M));
    EXPECT_TRUE(window->muted);
    // An auto-repeated press toggles just like a first one, so this second M undoes the mute. The
    // volume is the same afterwards because muting leaves the stored level alone.
    EXPECT_TRUE(press(Qt::Key_M, Qt::NoModifier, true));
    EXPECT_FALSE(window->muted);
    EXPECT_FLOAT_EQ(window->volume, before);
}

// The key, the control bar's button and a volume above nothing all reach one mute.
TEST_F(PlayerKeys, TheBarsMuteButtonAndARaisedVolumeShareTheKeysMute)
{
    emit window->controlBar->muteToggled();
    EXPECT_TRUE(window->muted);
    window->runAction(ToggleMute);
    EXPECT_FALSE(window->muted);
    window->runAction(ToggleMute);
    // Setting zero does not lift a mute, while a level above zero does.
    window->setVolume(0.0f);
    EXPECT_TRUE(window->muted);
    window->setVolume(0.3f);
    EXPECT_FALSE(window->muted);
    emit window->controlBar->muteToggled();
    EXPECT_TRUE(window->muted);
}

TEST_F(PlayerKeys, ArrowsAreLeftToOtherPagesAndSpaceStillPlays)
{
    window->pages->setCurrentWidget(window->startPage);
    EXPECT_FALSE(press(Qt::Key_Left));
    EXPECT_FALSE(press(Qt::Key_Up));
    // Space is taken here although the arrows are not: the page rule covers certain keys, not the
    // whole table.
    EXPECT_TRUE(press(Qt::Key_Space));
    window->pages->setCurrentWidget(window->playerPage);
    EXPECT_TRUE(press(Qt::Key_Left));
}

// Two separate reasons for the filter to let a mapped key pass: a line edit has the focus, or
// another window is active. M is used because it leaves a visible trace in muted if it gets
// through.
TEST_F(PlayerKeys, ALineEditOrAnotherWindowKeepsItsKeys)
{
    auto* edit = new QLineEdit(window.get());
    edit->show();
    edit->setFocus();
    CorvelaneTest::waitUntil([&] { return QApplication::focusWidget() == edit; }, 2000);
    ASSERT_EQ(QApplication::focusWidget(), edit);
    EXPECT_FALSE(press(Qt::Key_M));
    EXPECT_FALSE(window->muted);
    // Removed before the second half, so that the line edit cannot be what keeps the key from the
    // window there.
    delete edit;

    QLabel other(QStringLiteral("another window"));
    other.show();
    QApplication::setActiveWindow(&other);
    CorvelaneTest::waitUntil([&] { return QApplication::activeWindow() == &other; }, 2000);
    ASSERT_EQ(QApplication::activeWindow(), &other);
    EXPECT_FALSE(press(Qt::Key_M));
    EXPECT_FALSE(window->muted);
}

TEST_F(PlayerKeys, EscapeFirstCancelsTheCountdownAndIsLeftAloneOtherwise)
{
    EXPECT_FALSE(press(Qt::Key_Escape));
    // Sets up by hand the state of a running countdown: a next path, an active timer and a message
    // in the banner. Escape has to undo all three, since a path or timer left behind would outlive
    // the cancelled countdown.
    window->autoNextPath = L"/nowhere/next.mkv";
    window->autoNextTimer.start();
    window->showMessage(QStringLiteral("Next: next — in 5 s · Esc to cancel"), 0);
    EXPECT_TRUE(press(Qt::Key_Escape));
    EXPECT_FALSE(window->autoNextTimer.isActive());
    EXPECT_TRUE(window->autoNextPath.empty());
    EXPECT_FALSE(window->banner->isVisible());
}

TEST_F(PlayerKeys, EscapeInsideTheInspectorClosesIt)
{
    window->togglePicturePanel();
    ASSERT_TRUE(window->inspector->isVisible());
    QWidget* inside = nullptr;
    for (QWidget* child : window->inspector->findChildren<QWidget*>()) {
        // Line edits are skipped because the filter treats a focused one differently, and Escape
        // would then test another rule.
        if (child->isVisible() && (child->focusPolicy() & Qt::TabFocus) && !qobject_cast<QLineEdit*>(child)) {
            inside = child;
            break;
        }
    }
    ASSERT_NE(inside, nullptr);
    inside->setFocus();
    // Accepts any widget inside the inspector rather than the chosen child, since setFocus may
    // hand the focus to that child's focus proxy.
    const auto focusInside = [&] {
        return QApplication::focusWidget() && window->inspector->isAncestorOf(QApplication::focusWidget());
    };
    CorvelaneTest::waitUntil(focusInside, 2000);
    ASSERT_TRUE(focusInside());
    EXPECT_TRUE(press(Qt::Key_Escape));
    EXPECT_FALSE(window->inspector->isVisible());
}

TEST_F(PlayerKeys, SpeedStaysAtTheTableEndsAndSaysSo)
{
    // Speed is written into the controller directly to start from a chosen point. At either end
    // the value stays put but the banner still names it.
    window->controller->speed = 4.0;
    window->runAction(Faster);
    EXPECT_DOUBLE_EQ(window->controller->speed, 4.0);
    EXPECT_EQ(bannerText(), "Speed 4×");
    window->controller->speed = 0.25;
    window->runAction(Slower);
    EXPECT_DOUBLE_EQ(window->controller->speed, 0.25);
    EXPECT_EQ(bannerText(), "Speed 0.25×");
    // 1.1 lies between table entries, and Faster goes to the next higher entry, 1.25, instead of
    // adding a fixed step.
    window->controller->speed = 1.1;
    window->runAction(Faster);
    EXPECT_DOUBLE_EQ(window->controller->speed, 1.25);
    EXPECT_EQ(bannerText(), "Speed 1.25×");
}

TEST_F(PlayerKeys, SoundDelayStopsAtFiveSecondsEarly)
{
    // At 50 ms a step, 120 presses would reach -6000 ms. The limit of -5000 ms is met at press 100
    // and the other 20 must change nothing.
    for (int i = 0; i < 120; ++i)
        window->runAction(SoundEarlier);
    EXPECT_DOUBLE_EQ(window->controller->soundOffset, -5.0);
    EXPECT_EQ(bannerText(), "Sound: -5000 ms");
    window->controller->soundOffset = 0.0;
    window->runAction(SoundLater);
    EXPECT_EQ(bannerText(), "Sound: +50 ms");
    window->runAction(SoundEarlier);
    // Zero is shown without a sign here, unlike the subtitle delay, which reads +0.0.
    EXPECT_EQ(bannerText(), "Sound: 0 ms");
}

TEST_F(PlayerKeys, SubtitleDelayStepsThatCancelOutReadPlusZero)
{
    for (int i = 0; i < 3; ++i)
        window->runAction(SubtitleEarlier);
    EXPECT_EQ(window->lastToolTip, "Subtitle delay: -0.3 s");
    for (int i = 0; i < 3; ++i)
        window->runAction(SubtitleLater);
    EXPECT_EQ(window->lastToolTip, "Subtitle delay: +0.0 s");
    // Adding and taking away 0.1 three times in floating point leaves about -2.8e-17, which would
    // fail this exact comparison and could print as -0.0. The steps have to end on a true zero.
    EXPECT_EQ(window->controller->subtitleDelay, 0.0);
}

// Covers the three answers of the cycle by filling the controller's stream list by hand: an empty
// list, a single track, and several tracks.
TEST_F(PlayerKeys, TheAudioCycleNamesNoneOneOrTheNextOfSeveral)
{
    window->runAction(NextAudioTrack);
    EXPECT_EQ(window->lastToolTip, "This file has no sound");

    StreamInfo audio;
    audio.kind = StreamKind::Audio;
    audio.codec = "aac";
    audio.channels = 2;
    audio.title = "<b>Commentary</b>";
    audio.index = 1;
    window->controller->mediaInfo.streams = {audio};
    window->runAction(NextAudioTrack);
    EXPECT_TRUE(window->lastToolTip.startsWith("One audio track: ")) << window->lastToolTip.toStdString();

    StreamInfo second = audio;
    second.index = 2;
    second.title = "Second";
    StreamInfo third = audio;
    third.index = 3;
    third.title = "Third";
    window->controller->mediaInfo.streams = {audio, second, third};
    // Stream 3 is last in the list, so the next one wraps round to the first, the track titled
    // Commentary.
    window->controller->audioStream = 3;
    window->runAction(NextAudioTrack);
    EXPECT_TRUE(window->lastToolTip.startsWith("Sound: ")) << window->lastToolTip.toStdString();
    EXPECT_TRUE(window->lastToolTip.contains("Commentary")) << window->lastToolTip.toStdString();
}

TEST_F(PlayerKeys, AlwaysOnTopIsStoredAndShown)
{
    window->runAction(ToggleAlwaysOnTop);
    EXPECT_TRUE(window->alwaysOnTop);
    EXPECT_TRUE(QSettings().value("window/alwaysOnTop").toBool());
    EXPECT_EQ(bannerText(), "Always on top: on");
    window->runAction(ToggleAlwaysOnTop);
    EXPECT_FALSE(QSettings().value("window/alwaysOnTop").toBool());
    EXPECT_EQ(bannerText(), "Always on top: off");
}

TEST_F(PlayerKeys, ChaptersAndRepeatNeedAnOpenFile)
{
    window->runAction(NextChapter);
    EXPECT_EQ(bannerText(), "This film has no chapters");
    window->runAction(ABRepeat);
    // A negative start means no repeat point is set, and without an open file the action must not
    // set one.
    EXPECT_LT(window->pendingRepeatStart, 0.0);
}

TEST_F(PlayerKeys, TheScaleCycleWalksTheFourModes)
{
    // The texts are in cycle order and the last is the fit mode, so four presses go once round.
    const char* texts[] = {"Picture: fills the screen", "Picture: stretched to the window", "Picture: original size",
                           "Picture: fit to window"};
    for (const char* text : texts) {
        window->runAction(CycleScale);
        EXPECT_EQ(bannerText(), text);
    }
}

// Stands outside the fixture because the setting must be stored before the window is built,
// whereas PlayerKeys builds its window in SetUp.
TEST(AlwaysOnTop, AStoredChoiceIsAppliedOnceTheWindowExists)
{
    CorvelaneTest::startWithFreshSettings();
    QSettings().setValue("window/alwaysOnTop", true);
    // Drops calls logged by earlier tests, which would spoil the count below.
    win::windowseam::clearCallLog();
    {
        MainWindow window;
        window.show();
        EXPECT_TRUE(CorvelaneTest::waitUntil(
            [&] { return !window.banner->isHidden() && window.banner->text() == "Always on top: on"; }, 2000));
    }
    const std::vector<std::string> calls = win::windowseam::callLog();
    // Exactly one call is expected: none would mean the stored choice was not applied, two that it
    // was applied again.
    EXPECT_EQ(std::count(calls.begin(), calls.end(), std::string("SetWindowPos topmost 0x0013")), 1);
    QSettings().clear();
}
