/*
 * Checks when the crash prompt appears, what it says and what its buttons do. Each test arms
 * watchForPrompt before it triggers the prompt, because the prompt is modal and has to be read and
 * dismissed from a callback while it is open. The callback fills a SeenPrompt, which the test
 * compares afterwards. Tests that call showCrashPrompt directly read that record straight after
 * the call, so they rely on the call returning only once the prompt is closed.
 */
#include "tests/support/WindowTestKit.h"

#include "app/startup/Startup.h"
#include "i18n/Translate.h"
#include "reports/prompt/CrashPrompt.h"

#include <QAbstractButton>
#include <QDesktopServices>
#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>
#include <QUrl>
#include <QWidget>

#include <gtest/gtest.h>

using CorvelaneTest::waitUntil;
using CorvelaneTest::whenModalOpens;

namespace {

// What the prompt showed, read when it opened; the prompt is then closed with Escape.
struct SeenPrompt {
    // Elapsed time is never negative, so -1 means that no prompt has opened.
    qint64 at = -1;
    QStringList labels;
    QStringList buttons;
    // Filled in step with buttons: entry i is the kind of button i.
    QStringList kinds;
};

// Arms the callback and returns. It holds references to seen and clock, so both must outlive the
// watch.
void watchForPrompt(SeenPrompt& seen, const QElapsedTimer& clock, int timeoutMs, const QString& click = QString())
{
    whenModalOpens(
        [&seen, &clock, click](QWidget* dialog) {
            seen.at = clock.elapsed();
            for (QLabel* label : dialog->findChildren<QLabel*>())
                seen.labels << label->text();
            // The click waits until the loop is done, so that every button is on record before the
            // dialog reacts.
            QPushButton* chosen = nullptr;
            for (QPushButton* button : dialog->findChildren<QPushButton*>()) {
                seen.buttons << button->text();
                seen.kinds << button->property("kind").toString();
                if (button->text() == click)
                    chosen = button;
            }
            if (chosen)
                chosen->click();
            else
                dialog->close();
        },
        timeoutMs);
}

// Receives the addresses QDesktopServices would open.
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    // Kept in order of arrival, so the size tells whether a step opened anything at all.
    QList<QUrl> opened;
public slots:
    void open(const QUrl& url) { opened << url; }
};

}  // namespace

TEST(CrashPrompt, ComesAbout700MillisecondsAfterTheWindowShows)
{
    QWidget window;
    window.show();
    QElapsedTimer clock;
    clock.start();
    SeenPrompt seen;
    watchForPrompt(seen, clock, 5000);
    CorvelaneVideo::scheduleCrashPrompt(&window, QStringLiteral("/data"), L"/data/crash-1.txt");
    ASSERT_TRUE(waitUntil([&] { return seen.at >= 0; }, 5000));
    // The clock starts before the prompt is scheduled, so the reading includes the whole delay.
    // The bound of 650 leaves 50 ms for a timer that fires early, and the upper one comes to 1800.
    EXPECT_GE(seen.at, 650);
    EXPECT_LE(seen.at, 900 * 2);  // the driver polls; a loaded machine adds to that
}

TEST(CrashPrompt, IsDroppedWhenTheWindowIsGoneFirst)
{
    QElapsedTimer clock;
    clock.start();
    SeenPrompt seen;
    watchForPrompt(seen, clock, 1200);
    {
        // The window is destroyed at the end of this block, long before the delay has passed, so
        // the prompt loses its parent while it is still pending.
        QWidget window;
        CorvelaneVideo::scheduleCrashPrompt(&window, QStringLiteral("/data"), L"/data/crash-1.txt");
    }
    // The condition never holds, which makes this a plain pause of 1300 ms, longer than both the
    // delay of about 700 ms and the 1200 ms watch.
    waitUntil([] { return false; }, 1300);
    EXPECT_EQ(seen.at, -1);
}

TEST(CrashPrompt, NothingWithoutAPendingReport)
{
    QWidget window;
    QElapsedTimer clock;
    clock.start();
    SeenPrompt seen;
    watchForPrompt(seen, clock, 1200);
    // An empty report path stands for no pending report.
    CorvelaneVideo::scheduleCrashPrompt(&window, QStringLiteral("/data"), L"");
    waitUntil([] { return false; }, 1300);
    EXPECT_EQ(seen.at, -1);
}

TEST(CrashPrompt, StaysEnglishInAGermanInterfaceWithItsButtonsInOrder)
{
    CorvelaneVideo::uiLanguage() = QStringLiteral("de");
    QWidget window;
    QElapsedTimer clock;
    clock.start();
    SeenPrompt seen;
    watchForPrompt(seen, clock, 5000);
    CorvelaneVideo::showCrashPrompt(&window, QStringLiteral("/home/user/data"), L"/home/user/data/crash-1.txt");
    // Set back before the first assertion, since a failing ASSERT leaves the test at once and
    // later tests would run in German.
    CorvelaneVideo::uiLanguage() = QStringLiteral("en");
    ASSERT_GE(seen.at, 0);
    // Whole lists are compared, so an extra, missing or moved button fails the test as well as a
    // changed text.
    EXPECT_EQ(seen.buttons, (QStringList{QStringLiteral("Send a report…"), QStringLiteral("Open folder"), QStringLiteral("Close")}));
    EXPECT_EQ(seen.kinds, (QStringList{QStringLiteral("primary"), QStringLiteral("ghost"), QStringLiteral("ghost")}));
    EXPECT_TRUE(seen.labels.contains(QStringLiteral("Closed unexpectedly")));
    EXPECT_TRUE(seen.labels.contains(QStringLiteral("The player closed unexpectedly last time.")));
    // The hint names the data folder, not the report file that was passed in.
    const QString hint = QStringLiteral("A report was saved in:\n/home/user/data\n\nIt stays on your computer until you send "
                                        "it. You can send a short report now: you will see exactly what it contains first.");
    EXPECT_TRUE(seen.labels.contains(hint));
}

TEST(CrashPrompt, OpenFolderOpensTheDataFolderAndEscapeNothing)
{
    UrlCatcher catcher;
    // The handler applies to the whole process and is called by the name of the slot, so renaming
    // open() in UrlCatcher means changing this text too.
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &catcher, "open");
    QWidget window;
    QElapsedTimer clock;
    clock.start();
    SeenPrompt seen;
    watchForPrompt(seen, clock, 5000, QStringLiteral("Open folder"));
    CorvelaneVideo::showCrashPrompt(&window, QStringLiteral("/home/user/data"), L"?");
    ASSERT_EQ(catcher.opened.size(), 1);
    EXPECT_EQ(catcher.opened.front(), QUrl::fromLocalFile(QStringLiteral("/home/user/data")));

    // No button text is given this time, so the dialog is just closed; a count still at 1 shows
    // that closing opened nothing.
    watchForPrompt(seen, clock, 5000);
    CorvelaneVideo::showCrashPrompt(&window, QStringLiteral("/home/user/data"), L"?");
    EXPECT_EQ(catcher.opened.size(), 1);
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
}

#include "CrashPromptTest.moc"
