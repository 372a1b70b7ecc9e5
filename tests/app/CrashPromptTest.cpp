#include "tests/support/WindowTestKit.h"

#include "app/startup/Startup.h"

#include <QElapsedTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <atomic>

using CorvelaneTest::waitUntil;

namespace {

// The prompt says through the message log that it was called, until the report dialog exists;
// the fixture notes when, counted from its start.
std::atomic<qint64> promptAt{-1};
QElapsedTimer promptClock;

void recordPrompt(QtMsgType, const QMessageLogContext&, const QString& text)
{
    if (text.startsWith(QStringLiteral("crash prompt: ")))
        promptAt = promptClock.elapsed();
}

class CrashPrompt : public ::testing::Test {
protected:
    void SetUp() override
    {
        promptAt = -1;
        previous = qInstallMessageHandler(recordPrompt);
        promptClock.start();
    }
    void TearDown() override { qInstallMessageHandler(previous); }

    QtMessageHandler previous = nullptr;
};

}  // namespace

TEST_F(CrashPrompt, ComesAbout700MillisecondsAfterTheWindowShows)
{
    QWidget window;
    window.show();
    promptClock.restart();
    CorvelaneVideo::scheduleCrashPrompt(&window, QStringLiteral("/data"), L"/data/crash-1.txt");
    ASSERT_TRUE(waitUntil([] { return promptAt >= 0; }, 5000));
    EXPECT_GE(promptAt, 650);
    EXPECT_LE(promptAt, 900);
}

TEST_F(CrashPrompt, IsDroppedWhenTheWindowIsGoneFirst)
{
    {
        QWidget window;
        CorvelaneVideo::scheduleCrashPrompt(&window, QStringLiteral("/data"), L"/data/crash-1.txt");
    }
    waitUntil([] { return false; }, 1000);
    EXPECT_EQ(promptAt, -1);
}

TEST_F(CrashPrompt, NothingWithoutAPendingReport)
{
    QWidget window;
    CorvelaneVideo::scheduleCrashPrompt(&window, QStringLiteral("/data"), L"");
    waitUntil([] { return false; }, 900);
    EXPECT_EQ(promptAt, -1);
}
