/*
 * Drives a real MainWindow through its problem reports, its About box and its update check, and
 * reads back what the user would see. A modal dialog holds up the call that opens it, so a test
 * arms a driver first; the driver records the dialog, closes it, and only then do the assertions
 * run. The update tests point the window at the shared loopback server through an environment
 * variable and then wait for updateCheckRunning to fall. Settings, the variable and the data
 * folder outlive a single test, so what a test changes there has to be put back.
 */
#include "tests/reports/LoopbackServer.h"
#include "tests/support/Fixtures.h"
#include "tests/support/WindowTestKit.h"

#include "platform/net/TestSeam.h"
#include "reports/dialog/ReportDialog.h"
#include "window/main/MainWindow.h"
#include "window/main/WindowSettings.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QDir>
#include <QDesktopServices>
#include <QLabel>
#include <QPlainTextEdit>
#include <QSettings>
#include <QUrl>

#include <gtest/gtest.h>

#include <chrono>

using namespace CorvelaneVideo;
using CorvelaneTest::LoopbackServer;
using CorvelaneTest::waitUntil;
using CorvelaneTest::whenModalOpens;

namespace {

// What one modal dialog showed: its labels and buttons, and the report text when it is the
// report dialog. It is closed with Escape's result (reject) unless CLICK names a button.
struct SeenDialog {
    // Stays false when the timeout passes without a dialog, which is what the cases that expect
    // silence check.
    bool opened = false;
    QStringList labels;
    QStringList buttons;
    // Empty for every dialog that is not a ReportDialog. A check that some text is absent passes
    // on an empty string too, so it means something only together with a check of opened.
    QString reportText;
};

// Arm this before the call that opens the dialog, since that call does not return until the dialog
// is closed. SEEN is held by reference and must live until the driver has acted or timed out;
// CLICK is copied. If several buttons carry the text, the last one found is clicked.
void watchDialog(SeenDialog& seen, const QString& click = QString(), int timeoutMs = 8000)
{
    whenModalOpens(
        [&seen, click](QWidget* dialog) {
            seen.opened = true;
            for (QLabel* label : dialog->findChildren<QLabel*>())
                seen.labels << label->text();
            QAbstractButton* chosen = nullptr;
            for (QAbstractButton* button : dialog->findChildren<QAbstractButton*>()) {
                seen.buttons << button->text();
                if (button->text() == click)
                    chosen = button;
            }
            if (auto* report = qobject_cast<ReportDialog*>(dialog))
                seen.reportText = report->reportView->toPlainText();
            // One of the two branches has to end the dialog, or the call under test would stay in
            // its modal loop. The cast is unchecked, so the widget must really be a QDialog.
            if (chosen)
                chosen->click();
            else
                static_cast<QDialog*>(dialog)->reject();
        },
        timeoutMs);
}

// Stands in for the browser. QDesktopServices finds the slot by its name at run time, so the class
// needs Q_OBJECT and the moc include at the end.
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    QList<QUrl> opened;
public slots:
    void open(const QUrl& url) { opened << url; }
};

class ReportEntry : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Fresh settings come first, as they would otherwise discard the value written next.
        // Automatic updates are off because the tests that count requests need every request to
        // come from their own calls.
        CorvelaneTest::startWithFreshSettings();
        QSettings().setValue(settingKeys::kAutomaticUpdates, false);
        CorvelaneTest::prepareNetworkTest();
    }
    void TearDown() override
    {
        // The variable belongs to the whole process, so a later test would inherit this one's
        // server address.
        qunsetenv("CORVELANE_UPDATE_URL");
        QSettings().clear();
    }
};

}  // namespace

TEST_F(ReportEntry, NothingPlayingAndTheLastSixtySeekLogLines)
{
    MainWindow window;
    EXPECT_EQ(window.diagnosticsText(), QStringLiteral("nothing is playing"));
    std::string log;
    for (int i = 1; i <= 100; ++i)
        log += "seek " + std::to_string(i) + "\n";
    CorvelaneTest::writeText(std::filesystem::path(dataFolder().toStdString()) / "seek.log", log);
    SeenDialog seen;
    watchDialog(seen);
    window.openReportDialog(QStringLiteral("sent by the user"), QString());
    ASSERT_TRUE(seen.opened);
    EXPECT_TRUE(seen.reportText.contains(QStringLiteral("nothing is playing")));
    EXPECT_TRUE(seen.reportText.contains(QStringLiteral("seek 41\n")));
    EXPECT_FALSE(seen.reportText.contains(QStringLiteral("seek 40\n")));
    EXPECT_TRUE(seen.reportText.contains(QStringLiteral("seek 100")));
    // The empty second argument names no crash text, so the section must be missing altogether.
    EXPECT_FALSE(seen.reportText.contains(QStringLiteral("CRASH")));
    // The data folder is shared between tests, and a file left here could make create_symlink
    // throw in the link test below.
    std::filesystem::remove(std::filesystem::path(dataFolder().toStdString()) / "seek.log");
}

// The crash text is named by a marker file, which could name any file: only a crash text the
// handler writes in the data folder is read, its last 20 lines, each without a leading
// byte-order mark. A private file, a link to it under a crash text's name, or a FIFO there give
// no CRASH section (and no hang).
TEST_F(ReportEntry, TheCrashTextIsReadOnlyFromTheHandlersOwnFileInTheDataFolder)
{
    const std::filesystem::path data = dataFolder().toStdString();
    std::filesystem::create_directories(data);
    CorvelaneTest::TempDir elsewhere;
    std::string crash;
    for (int i = 1; i <= 30; ++i)
        crash += (i == 25 ? "\xEF\xBB\xBF" : "") + std::string("crash line ") + std::to_string(i) + "\r\n";
    const std::filesystem::path text = data / "crash-2024-03-07_21-04-59.txt";
    CorvelaneTest::writeText(text, crash);
    MainWindow window;

    SeenDialog seen;
    watchDialog(seen);
    window.openReportDialog(QStringLiteral("crash"), QString::fromStdString(text.string()));
    EXPECT_TRUE(seen.reportText.contains(QStringLiteral("crash line 11\n")));
    EXPECT_FALSE(seen.reportText.contains(QStringLiteral("crash line 10\n")));
    EXPECT_TRUE(seen.reportText.contains(QStringLiteral("\ncrash line 25\n")));
    EXPECT_FALSE(seen.reportText.contains(QChar(0xFEFF)));

    // The private text also begins with "crash line", so the one check in the loop catches a leak
    // from any of these files.
    CorvelaneTest::writeText(elsewhere / "id_rsa", "crash line: a private key\n");
    CorvelaneTest::writeText(elsewhere / "crash-2024-03-07_21-04-59.txt", crash);
    // Right folder, wrong name: the reverse of the file above, which has a proper name in the
    // wrong folder.
    CorvelaneTest::writeText(data / "crash-1.txt", crash);
    std::filesystem::create_symlink(elsewhere / "id_rsa", data / "crash-2024-03-07_21-05-00.txt");
    std::filesystem::create_directories(data / "crash-2024-03-07_21-05-01.txt");
    // Opening a FIFO for reading blocks until a writer comes, so code that opened it like a plain
    // file would hang here.
    ASSERT_EQ(CorvelaneTest::runCommand("mkfifo " + CorvelaneTest::shellQuote((data / "crash-2024-03-07_21-05-02.txt").string())).exitCode, 0);
    for (const std::string& path :
         {std::string("?"), std::string("crash-2024-03-07_21-04-59.txt"), (elsewhere / "id_rsa").string(),
          (elsewhere / "crash-2024-03-07_21-04-59.txt").string(), (data / "crash-1.txt").string(),
          (data / "crash-2024-03-07_21-05-00.txt").string(), (data / "crash-2024-03-07_21-05-01.txt").string(),
          (data / "crash-2024-03-07_21-05-02.txt").string()}) {
        SeenDialog other;
        watchDialog(other);
        // From this folder the bare file name in the list does lead to the genuine crash text, so
        // it must be turned down for its form and not because nothing was found.
        QDir::setCurrent(QString::fromStdString(data.string()));
        window.openReportDialog(QStringLiteral("crash"), QString::fromStdString(path));
        // Without this, a dialog that never came would leave the text empty and let both checks
        // below pass.
        ASSERT_TRUE(other.opened) << path;
        EXPECT_FALSE(other.reportText.contains(QStringLiteral("crash line"))) << path;
        EXPECT_FALSE(other.reportText.contains(QStringLiteral("CRASH"))) << path;
    }
    // The error_code form does not throw, so one failed removal does not keep the rest from being
    // tried. Removing a link leaves its target alone.
    std::error_code ignored;
    for (const char* name : {"crash-2024-03-07_21-04-59.txt", "crash-1.txt", "crash-2024-03-07_21-05-00.txt",
                             "crash-2024-03-07_21-05-01.txt", "crash-2024-03-07_21-05-02.txt"})
        std::filesystem::remove(data / name, ignored);
}

// A link at seek.log's name is not followed either: the LOG section would show its target.
TEST_F(ReportEntry, ALinkAtTheSeekLogGivesNoLogSection)
{
    const std::filesystem::path data = dataFolder().toStdString();
    std::filesystem::create_directories(data);
    CorvelaneTest::TempDir elsewhere;
    CorvelaneTest::writeText(elsewhere / "id_rsa", "secret key line\n");
    std::filesystem::create_symlink(elsewhere / "id_rsa", data / "seek.log");
    MainWindow window;
    SeenDialog seen;
    watchDialog(seen);
    window.openReportDialog(QStringLiteral("sent by the user"), QString());
    ASSERT_TRUE(seen.opened);
    EXPECT_FALSE(seen.reportText.contains(QStringLiteral("secret key line")));
    // The heading must be gone as well, not just the target's text.
    EXPECT_FALSE(seen.reportText.contains(QStringLiteral("LOG (")));
    std::filesystem::remove(data / "seek.log");
}

TEST_F(ReportEntry, AtMostThreeOffersAndNoneWhileAnErrorShows)
{
    MainWindow window;
    // isVisible() is true only when the parents are shown too, so the checks in the loop need a
    // window on the screen.
    window.show();
    window.showError(QStringLiteral("Broken file"));
    window.offerReport(QStringLiteral("decoder error"));
    EXPECT_TRUE(window.offerBar->isHidden());
    // An offer refused because of an error does not use up one of the three.
    EXPECT_EQ(window.offerCount, 0);
    // The empty message takes the error away; while it stood, the first offer of the loop would be
    // refused as well.
    window.showMessage(QString(), 0);
    for (int i = 0; i < 4; ++i) {
        // Hidden by hand so that a visible bar can only come from the offer just made: i = 0, 1
        // and 2 show it, i = 3 does not.
        window.offerBar->hide();
        window.offerReport(QStringLiteral("problem %1").arg(i));
        EXPECT_EQ(window.offerBar->isVisible(), i < 3) << i;
    }
    EXPECT_EQ(window.offerCount, 3);
    // The refused fourth offer, "problem 3", must not replace the reason of the last one shown.
    EXPECT_EQ(window.offerReason, QStringLiteral("problem 2"));
    EXPECT_EQ(window.offerText->text(), QStringLiteral("The player noticed a problem. A report helps to fix it."));
}

TEST_F(ReportEntry, NoOfferWhenOffersAreOff)
{
    // Stored before the window is built, so it counts whether the window reads it then or at the
    // offer.
    QSettings().setValue(settingKeys::kReportOffers, false);
    MainWindow window;
    window.show();
    window.offerReport(QStringLiteral("decoder error"));
    EXPECT_TRUE(window.offerBar->isHidden());
}

TEST_F(ReportEntry, AboutNamesTheVersion)
{
    MainWindow window;
    SeenDialog seen;
    watchDialog(seen);
    window.showAbout();
    // A string list matches whole entries, so the label must be exactly this text. A new version
    // number has to be changed here and in the manifest named same.
    EXPECT_TRUE(seen.labels.contains(QStringLiteral("Corvelane Video 2.2.0")));
}

namespace {

// One server reply combined with one way of asking. The text is compared only when a dialog is
// expected, so the silent cases leave it empty.
struct UpdateCase {
    const char* manifest;  // served as /files/manifest.json; null: a 503
    bool silent;
    bool dialog;           // whether a dialog is expected
    const char* text;      // its text
};

class UpdateCheckEntry : public ReportEntry, public ::testing::WithParamInterface<UpdateCase> {};

// 9.1.0 lies above the 2.2.0 that the About test reads, and the other manifest equals it.
const char* newer = R"({"version": "9.1.0", "download_url": "https://example.invalid/x"})";
const char* same = R"({"version": "2.2.0"})";

}  // namespace

TEST_P(UpdateCheckEntry, ShowsWhatTheCaseAsks)
{
    const UpdateCase c = GetParam();
    LoopbackServer& server = LoopbackServer::instance();
    if (c.manifest) {
        server.putFile("manifest.json", c.manifest);
        qputenv("CORVELANE_UPDATE_URL", QByteArray::fromStdString(server.url("good", "/files/manifest.json")));
    } else {
        qputenv("CORVELANE_UPDATE_URL", QByteArray::fromStdString(server.url("good", "/status/503")));
    }
    MainWindow window;
    SeenDialog seen;
    // Where no dialog may come, the driver gives up soon and the test outlasts it, so it acts
    // on nothing later.
    const int driverMs = c.dialog ? 8000 : 1500;
    watchDialog(seen, QString(), driverMs);
    window.checkForUpdates(c.silent);
    // The check runs in the background: the call returns while it is still under way, and the flag
    // is the sign of its end.
    EXPECT_TRUE(window.updateCheckRunning);
    ASSERT_TRUE(waitUntil([&] { return !window.updateCheckRunning; }, 10000));
    // The result is left unused on purpose, since the next line judges both outcomes. An expected
    // dialog gets 300 ms more to be recorded; otherwise the wait is 1600 ms, past the driver's
    // 1500, because the driver still refers to seen.
    waitUntil([&] { return seen.opened; }, c.dialog ? 300 : driverMs + 100);
    EXPECT_EQ(seen.opened, c.dialog);
    if (c.dialog) {
        EXPECT_TRUE(seen.labels.contains(QString::fromUtf8(c.text))) << seen.labels.join('|').toStdString();
    }
    EXPECT_TRUE(window.banner->isHidden());
}

// Three replies, each asked for silently and openly. A silent check speaks only for a newer
// version; an open one answers in all three cases.
INSTANTIATE_TEST_SUITE_P(SilentOrNot, UpdateCheckEntry,
                         ::testing::Values(UpdateCase{newer, true, true, "Version 9.1.0 is available."},
                                           UpdateCase{same, true, false, ""},
                                           UpdateCase{nullptr, true, false, ""},
                                           UpdateCase{newer, false, true, "Version 9.1.0 is available."},
                                           UpdateCase{same, false, true, "You have the latest version."},
                                           UpdateCase{nullptr, false, true, "The update check did not work."}));

TEST_F(ReportEntry, ASecondCheckWhileOneRunsDoesNothingAndEscapeStoresTheBox)
{
    LoopbackServer& server = LoopbackServer::instance();
    server.putFile("manifest.json", newer);
    qputenv("CORVELANE_UPDATE_URL", QByteArray::fromStdString(server.url("good", "/files/manifest.json")));
    UrlCatcher catcher;
    // Sends https links to the catcher, so no browser starts and the test can see that none was
    // opened.
    QDesktopServices::setUrlHandler(QStringLiteral("https"), &catcher, "open");
    MainWindow window;
    // The server is shared with other tests, so only the difference counts.
    const std::size_t before = server.requestCount();
    whenModalOpens([](QWidget* dialog) {
        dialog->findChild<QCheckBox*>()->setChecked(false);
        static_cast<QDialog*>(dialog)->reject();
    });
    window.checkForUpdates(true);
    // Comes while the first check is still running. If it were not ignored, the server would see
    // two requests instead of one.
    window.checkForUpdates(false);
    EXPECT_TRUE(window.banner->isHidden());
    ASSERT_TRUE(waitUntil([&] { return !window.updateCheckRunning; }, 10000));
    EXPECT_EQ(server.requestCount(), before + 1);
    EXPECT_FALSE(QSettings().value(settingKeys::kAutomaticUpdates, true).toBool());
    EXPECT_TRUE(catcher.opened.isEmpty());
    // The handler is set for the whole process and points to a local object, so it is taken out
    // before that object goes.
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
}

// The window's own 10 s, unshortened: a server that sends a byte a second keeps the check no
// longer, and the next check the user asks for runs.
TEST_F(ReportEntry, ATricklingUpdateServerIsLeftAfterTenSecondsAndTheNextCheckRuns)
{
    LoopbackServer& server = LoopbackServer::instance();
    qputenv("CORVELANE_UPDATE_URL", QByteArray::fromStdString(server.url("good", "/trickle/body/30")));
    MainWindow window;
    const auto start = std::chrono::steady_clock::now();
    window.checkForUpdates(true);
    // The wait is longer than the 12.5 s allowed below, so a check that ends a little late is
    // still measured.
    ASSERT_TRUE(waitUntil([&] { return !window.updateCheckRunning; }, 14000));
    const auto took = std::chrono::steady_clock::now() - start;
    // An end before 9.5 s would mean that something other than the time limit stopped the check.
    EXPECT_GE(took, std::chrono::milliseconds(9500));
    EXPECT_LT(took, std::chrono::milliseconds(12500));

    server.putFile("manifest.json", same);
    qputenv("CORVELANE_UPDATE_URL", QByteArray::fromStdString(server.url("good", "/files/manifest.json")));
    // Counted after the trickling request, so the one added is the second check's own.
    const std::size_t before = server.requestCount();
    window.checkForUpdates(true);
    EXPECT_TRUE(window.updateCheckRunning);
    ASSERT_TRUE(waitUntil([&] { return !window.updateCheckRunning; }, 5000));
    EXPECT_EQ(server.requestCount(), before + 1);
}

TEST_F(ReportEntry, ClosingTheWindowDuringASilentCheckOnAMuteServerIsClean)
{
    qputenv("CORVELANE_UPDATE_URL", QByteArray::fromStdString(LoopbackServer::instance().url("http", "/hang")));
    // Brings the pending request to its end within the 2.5 s wait below.
    platform::seam::setNetTimeout(500);
    {
        // The window is destroyed at the end of this block while its check is still waiting for
        // the server.
        MainWindow window;
        window.checkForUpdates(true);
    }
    // The condition is never true, so this only lets time pass: five times the timeout, enough for
    // the late result to arrive with the window gone.
    waitUntil([] { return false; }, 2500);
    platform::seam::resetNetSeam();
    // There is no value to compare; the test would fail through a crash or a sanitizer's report.
    SUCCEED();
}

#include "ReportEntryTest.moc"
