/*
 * Checks the main window's life from first start to close: its defaults, how stored settings are
 * corrected when read, the inspector's width, what is stored on close, and that threads and the
 * multi-view end with it. Tests here make their own MainWindow, often two in turn, because
 * settings pass from one to the next through QSettings. The fixture therefore only resets the
 * settings before each test and clears them afterwards.
 */
#include "tests/support/Fixtures.h"
#include "tests/support/WindowTestKit.h"

#include "tools/dialogs/MultiViewWindow.h"
#include "ui/controls/ControlBar.h"
#include "window/details/SourceDetails.h"
#include "window/inspector/Inspector.h"
#include "window/main/MainWindow.h"
#include "window/main/WindowSettings.h"

#include <QCoreApplication>
#include <QLabel>
#include <QSettings>
#include <QStackedWidget>
#include <QTimer>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <ostream>
#include <thread>

using namespace CorvelaneVideo;

namespace {

class WindowFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        CorvelaneTest::startWithFreshSettings();
    }
    void TearDown() override { QSettings().clear(); }
};

}  // namespace

using MainWindowConstruction = WindowFixture;

TEST_F(MainWindowConstruction, StartsOnTheStartPageWithNothingOpenAndNoTimerRunning)
{
    MainWindow window;
    EXPECT_EQ(window.windowTitle(), "Corvelane Video 2.2.0");
    EXPECT_EQ(window.size(), QSize(1180, 720));
    EXPECT_EQ(window.minimumSize(), QSize(640, 400));
    EXPECT_EQ(window.pages->currentIndex(), 0);
    EXPECT_EQ(window.pages->count(), 3);
    EXPECT_TRUE(window.inspector->isHidden());
    EXPECT_TRUE(window.detailsColumn->isHidden());
    EXPECT_TRUE(window.banner->isHidden());
    EXPECT_TRUE(window.offerBar->isHidden());
    EXPECT_EQ(window.controller->state, PlaybackController::Closed);
    EXPECT_EQ(window.topBar->height(), 52);
    // Finds timers that are QObject children at any depth. The window's own timer members are
    // listed by address below, so they are checked even if they have no parent.
    for (const QTimer* timer : window.findChildren<QTimer*>())
        EXPECT_FALSE(timer->isActive()) << timer->objectName().toStdString();
    for (const QTimer* timer : {&window.autoNextTimer, &window.messageTimer, &window.overlayTimer, &window.idleTimer,
                                &window.clickTimer})
        EXPECT_FALSE(timer->isActive());
}

// With nothing stored, each value must come from the code's own defaults.
TEST_F(MainWindowConstruction, FirstStartUsesTheDefaults)
{
    MainWindow window;
    EXPECT_FLOAT_EQ(window.volume, 0.8f);
    EXPECT_TRUE(window.controller->hardwareDecoding);
    EXPECT_EQ(window.controller->seekMode, 0);
    EXPECT_EQ(window.controller->preferredSubtitleLanguage, "eng");
    EXPECT_TRUE(window.autoNext);
    EXPECT_EQ(window.seekStep, 5);
    EXPECT_FALSE(window.alwaysOnTop);
    EXPECT_EQ(QString::fromStdWString(window.controller->seekLogPath), dataFolder() + "/seek.log");
}

struct StoredValue {
    const char* key;
    QVariant stored;
    double expected;
};

// Prints the key and stored value in place of the raw bytes GoogleTest would show for a struct it
// cannot print.
void PrintTo(const StoredValue& c, std::ostream* out)
{
    *out << c.key << " = " << c.stored.toString().toStdString();
}

class StoredSettings : public WindowFixture, public ::testing::WithParamInterface<StoredValue> {};

TEST_P(StoredSettings, AreCheckedWhenRead)
{
    const StoredValue c = GetParam();
    // Stored before the window is made, because the constructor is what reads and corrects it.
    QSettings().setValue(c.key, c.stored);
    MainWindow window;
    // Picks the field that belongs to the key. Keys other than the two named fall through to the
    // volume, so a row for another setting needs a branch of its own.
    const double read = std::string(c.key) == settingKeys::kSeekStep   ? window.seekStep
                        : std::string(c.key) == settingKeys::kSeekMode ? window.controller->seekMode
                                                                       : window.volume;
    EXPECT_DOUBLE_EQ(read, c.expected) << c.key << " = " << c.stored.toString().toStdString();
}

// Numbers out of range move to the nearest limit: a seek step of 500 becomes 120, and -3 becomes
// 1. The text "x" converts to 0 and so also ends at 1. Volume differs for nan and inf, which give
// the default 0.8 rather than a limit. That is written 0.8f because the window's float is widened
// to double for the comparison.
INSTANTIATE_TEST_SUITE_P(
    Window, StoredSettings,
    ::testing::Values(StoredValue{settingKeys::kSeekStep, 0, 1}, StoredValue{settingKeys::kSeekStep, -3, 1},
                      StoredValue{settingKeys::kSeekStep, 500, 120}, StoredValue{settingKeys::kSeekStep, "x", 1},
                      StoredValue{settingKeys::kSeekMode, 7, 2}, StoredValue{settingKeys::kSeekMode, -1, 0},
                      StoredValue{settingKeys::kVolume, 1.7, 1.0}, StoredValue{settingKeys::kVolume, -0.2, 0.0},
                      StoredValue{settingKeys::kVolume, "nan", 0.8f}, StoredValue{settingKeys::kVolume, "inf", 0.8f}));

// Calls readVolume directly with a real NaN, the text form and an invalid QVariant, as when
// nothing is stored. Numeric text is still accepted.
TEST(WindowSettings, NonFiniteVolumeReadsAsTheDefault)
{
    EXPECT_FLOAT_EQ(readVolume(QVariant(std::numeric_limits<double>::quiet_NaN())), 0.8f);
    EXPECT_FLOAT_EQ(readVolume(QVariant(QStringLiteral("nan"))), 0.8f);
    EXPECT_FLOAT_EQ(readVolume(QVariant()), 0.8f);
    EXPECT_FLOAT_EQ(readVolume(QVariant(QStringLiteral("0.25"))), 0.25f);
}

// Each pair is a window width and the inspector width expected for it.
class InspectorWidths : public WindowFixture, public ::testing::WithParamInterface<std::pair<int, int>> {};

TEST_P(InspectorWidths, FollowTheWindowWidth)
{
    MainWindow window;
    window.show();
    window.resize(GetParam().first, 700);
    // The window system may apply a resize later, so the width is awaited before the inspector is
    // measured.
    ASSERT_TRUE(CorvelaneTest::waitUntil([&] { return window.width() == GetParam().first; }, 3000));
    EXPECT_EQ(window.inspector->width(), GetParam().second);
}

// The rows fit 42 percent of the window, held between 380 and 500: 1000 gives 420, 900 would give
// 378 and is raised to 380, 1191 gives 500, and 1400 would give 588 and is cut to 500.
INSTANTIATE_TEST_SUITE_P(Window, InspectorWidths,
                         ::testing::Values(std::pair{900, 380}, std::pair{1000, 420}, std::pair{1191, 500},
                                           std::pair{1400, 500}));

TEST_F(MainWindowConstruction, ClosingInFullScreenKeepsTheStoredGeometry)
{
    QByteArray before;
    {
        MainWindow window;
        window.show();
        window.resize(900, 600);
        CorvelaneTest::waitUntil([&] { return window.width() == 900; }, 3000);
        window.close();
        before = QSettings().value(settingKeys::kGeometry).toByteArray();
    }
    // Without this, a window that stored nothing at all would pass the final comparison with two
    // empty values.
    ASSERT_FALSE(before.isEmpty());
    // Declared before the window, so it is destroyed after it and lasts as long as the window can
    // play sound.
    CorvelaneTest::VirtualSound sound;
    MainWindow window;
    window.show();
    ASSERT_TRUE(window.openFile(QString::fromStdString(CorvelaneTest::fixture("window/grey.mkv").string())));
    window.setFullScreen(true);
    ASSERT_TRUE(window.fullScreen);
    window.close();
    // Compared byte for byte: closing in full screen must leave the 900 by 600 geometry of the
    // first window in place.
    EXPECT_EQ(QSettings().value(settingKeys::kGeometry).toByteArray(), before);
}

TEST_F(MainWindowConstruction, VolumeAndHardwareChoiceAreStoredOnClose)
{
    {
        MainWindow window;
        window.show();
        window.setVolume(0.3f);
        window.controller->setHardwareDecoding(false);
        window.close();
    }
    EXPECT_FLOAT_EQ(QSettings().value(settingKeys::kVolume).toFloat(), 0.3f);
    EXPECT_FALSE(QSettings().value(settingKeys::kHardware).toBool());
    // A second window reads the values back, which covers loading as well as storing.
    MainWindow again;
    EXPECT_FLOAT_EQ(again.volume, 0.3f);
    EXPECT_FALSE(again.controller->hardwareDecoding);
}

TEST_F(MainWindowConstruction, ThreadsEndWithTheWindow)
{
    // A thread started and joined first: a sanitizer's runtime starts a thread of its own at the
    // first one the process makes, and that one stays.
    std::thread([] {}).join();
    const int before = CorvelaneTest::threadCount();
    {
        MainWindow window;
        window.show();
        // The condition is never true, so this simply runs for the full 100 ms and gives the
        // window time to start its threads.
        CorvelaneTest::waitUntil([] { return false; }, 100);
        window.close();
    }
    // Waits because threads may take a moment to finish, and accepts fewer than before in case an
    // unrelated one ended meanwhile.
    EXPECT_TRUE(CorvelaneTest::waitUntil([&] { return CorvelaneTest::threadCount() <= before; }, 5000))
        << CorvelaneTest::threadCount() << " threads, " << before << " before";
}

TEST_F(MainWindowConstruction, ClosingTheWindowClosesAnOpenMultiView)
{
    MainWindow window;
    window.show();
    window.showMultiView();
    ASSERT_TRUE(window.multiView);
    window.close();
    EXPECT_FALSE(window.multiView);
}

TEST_F(MainWindowConstruction, AFileThatCannotBeOpenedShowsTheErrorAndKeepsThePage)
{
    MainWindow window;
    // The name contains markup on purpose. The banner must show it literally, which is why its
    // format is checked to be plain text.
    EXPECT_FALSE(window.openFile("/nonexistent/<b>clip.mkv"));
    EXPECT_FALSE(window.banner->isHidden());
    EXPECT_TRUE(window.banner->text().startsWith("Could not open “<b>clip.mkv”: "));
    EXPECT_EQ(window.banner->textFormat(), Qt::PlainText);
    EXPECT_EQ(window.pages->currentIndex(), 0);
    EXPECT_EQ(window.windowTitle(), "Corvelane Video 2.2.0");
    // A failed open must leave no trace of the path, just as page and title stay as they were.
    EXPECT_TRUE(window.currentPath.empty());
}
