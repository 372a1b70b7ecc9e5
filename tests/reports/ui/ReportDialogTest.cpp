#include "tests/reports/LoopbackServer.h"
#include "tests/support/ClosedFolder.h"
#include "tests/support/Fixtures.h"
#include "tests/support/WindowTestKit.h"

#include "platform/net/TestSeam.h"
#include "reports/dialog/ReportDialog.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <sys/resource.h>

using namespace CorvelaneVideo;
using CorvelaneTest::LoopbackServer;
using CorvelaneTest::waitUntil;

namespace {

ProblemReport sampleReport()
{
    ProblemReport report;
    report.reason = "crash";
    report.version = "2.2.0";
    report.playback = "matroska,webm, local drive";
    report.logLines = {"open /home/tester/Films/Holiday.mkv", "seek 12.0"};
    report.comment = "left over";       // the dialog starts from an empty description
    report.includeFileNames = true;     // and with the names masked
    return report;
}

QString shown(const ReportDialog& dialog) { return dialog.reportView->toPlainText(); }

class ReportDialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        CorvelaneTest::prepareNetworkTest();
        qputenv("CORVELANE_REPORT_URL", QByteArray::fromStdString(LoopbackServer::instance().url("good", "/api/video-report")));
    }
    void TearDown() override { qunsetenv("CORVELANE_REPORT_URL"); }
};

// Answers the next file dialog with PATH.
// Types PATH into the next file dialog, as a user would, and accepts it; a dialog that refused
// the choice is closed after a second so that the test cannot hang.
void saveAs(const QString& path)
{
    CorvelaneTest::whenModalOpens(
        [path](QWidget* widget) {
            auto* dialog = qobject_cast<QFileDialog*>(widget);
            ASSERT_NE(dialog, nullptr);
            dialog->setDirectory(QFileInfo(path).absolutePath());
            auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            ASSERT_NE(name, nullptr);
            name->setText(path);
            QMetaObject::invokeMethod(dialog, "accept", Qt::QueuedConnection);
            QTimer::singleShot(1000, dialog, [dialog] { dialog->reject(); });
        },
        20000);
}

}  // namespace

TEST_F(ReportDialogTest, FirstTextHasNoCommentAndMaskedNamesThenFollowsTheDescriptionAndTheToggle)
{
    ReportDialog dialog(sampleReport(), nullptr);
    EXPECT_FALSE(shown(dialog).contains(QStringLiteral("COMMENT")));
    EXPECT_FALSE(shown(dialog).contains(QStringLiteral("Holiday.mkv")));
    EXPECT_TRUE(shown(dialog).contains(QStringLiteral("file-")));
    EXPECT_FALSE(dialog.includeFileNamesBox->isChecked());

    dialog.descriptionEdit->setPlainText(QStringLiteral("It stopped"));
    EXPECT_TRUE(waitUntil([&] { return shown(dialog).contains(QStringLiteral("COMMENT")); }, 5000));
    EXPECT_TRUE(shown(dialog).contains(QStringLiteral("It stopped")));
    dialog.descriptionEdit->clear();
    EXPECT_TRUE(waitUntil([&] { return !shown(dialog).contains(QStringLiteral("COMMENT")); }, 5000));

    dialog.includeFileNamesBox->setChecked(true);
    EXPECT_TRUE(shown(dialog).contains(QStringLiteral("Holiday.mkv")));
    dialog.includeFileNamesBox->setChecked(false);
    EXPECT_FALSE(shown(dialog).contains(QStringLiteral("Holiday.mkv")));
    EXPECT_EQ(dialog.report.comment, "left over");
}

// A rebuild reads the machine and masks the whole text, so typing does not rebuild at every
// keystroke: once typing pauses, one rebuild shows what was typed.
TEST_F(ReportDialogTest, TypingRebuildsOnceItPauses)
{
    ReportDialog dialog(sampleReport(), nullptr);
    int rebuilds = 0;
    QObject::connect(dialog.reportView, &QPlainTextEdit::textChanged, [&] { ++rebuilds; });
    QTest::keyClicks(dialog.descriptionEdit, QStringLiteral("It stopped at the start"));
    EXPECT_EQ(rebuilds, 0);
    EXPECT_FALSE(shown(dialog).contains(QStringLiteral("COMMENT")));
    ASSERT_TRUE(waitUntil([&] { return rebuilds > 0; }, 5000));
    EXPECT_TRUE(shown(dialog).contains(QStringLiteral("COMMENT\nIt stopped at the start\n")));
    waitUntil([] { return false; }, 2 * ReportDialog::rebuildPauseMs);
    EXPECT_EQ(rebuilds, 1);
}

// Save and Send right after typing, before the pause has passed, still take the text for what
// was typed.
TEST_F(ReportDialogTest, SaveAndSendRightAfterTypingUseTheTypedText)
{
    CorvelaneTest::TempDir folder;
    const QString path = QString::fromStdString((folder.path() / "report.txt").string());
    ReportDialog dialog(sampleReport(), nullptr);
    saveAs(path);
    QTest::keyClicks(dialog.descriptionEdit, QStringLiteral("saved at once"));
    dialog.saveToFile();
    const std::vector<std::uint8_t> saved = CorvelaneTest::readBytes(path.toStdString());
    EXPECT_NE(std::string(saved.begin(), saved.end()).find("COMMENT\r\nsaved at once\r\n"), std::string::npos);

    QTest::keyClicks(dialog.descriptionEdit, QStringLiteral(" and sent"));
    dialog.send();
    ASSERT_TRUE(waitUntil([&] { return !dialog.sending; }, 10000));
    const std::string request = LoopbackServer::instance().requests().back();
    EXPECT_NE(request.find("COMMENT\nsaved at once and sent\n"), std::string::npos);
}

TEST_F(ReportDialogTest, ADoubleClickSendsOnceAndSuccessLeavesSendDisabled)
{
    ReportDialog dialog(sampleReport(), nullptr);
    const std::size_t before = LoopbackServer::instance().requestCount();
    dialog.sendButton->click();
    dialog.send();  // a second press while the first upload runs
    EXPECT_FALSE(dialog.sendButton->isEnabled());
    ASSERT_TRUE(waitUntil([&] { return !dialog.sending; }, 10000));
    EXPECT_EQ(dialog.statusLabel->text(), QStringLiteral("Sent. Thank you."));
    EXPECT_EQ(dialog.sendButton->text(), QStringLiteral("Sent"));
    EXPECT_FALSE(dialog.sendButton->isEnabled());
    EXPECT_EQ(LoopbackServer::instance().requestCount(), before + 1);
    const std::string request = LoopbackServer::instance().requests().back();
    EXPECT_NE(request.find(shown(dialog).toStdString()), std::string::npos);
}

TEST_F(ReportDialogTest, AServerErrorEnablesSendAgain)
{
    qputenv("CORVELANE_REPORT_URL", QByteArray::fromStdString(LoopbackServer::instance().url("good", "/status/503")));
    ReportDialog dialog(sampleReport(), nullptr);
    dialog.send();
    ASSERT_TRUE(waitUntil([&] { return !dialog.sending; }, 10000));
    EXPECT_TRUE(dialog.sendButton->isEnabled());
    EXPECT_EQ(dialog.sendButton->text(), QStringLiteral("Send"));
    EXPECT_TRUE(dialog.statusLabel->text().contains(QStringLiteral("503")));
}

TEST_F(ReportDialogTest, ClosingDuringAnUploadDropsItsResult)
{
    qputenv("CORVELANE_REPORT_URL", QByteArray::fromStdString(LoopbackServer::instance().url("http", "/hang")));
    platform::seam::setNetTimeout(500);
    {
        ReportDialog dialog(sampleReport(), nullptr);
        dialog.send();
    }
    // The upload fails after its time-out and posts to a dialog that is gone.
    waitUntil([] { return false; }, 2500);
    platform::seam::resetNetSeam();
    SUCCEED();
}

TEST_F(ReportDialogTest, SavesTheShownTextWithCrLfAndNoByteOrderMark)
{
    CorvelaneTest::TempDir folder;
    const QString path = QString::fromStdString((folder.path() / "report.txt").string());
    ReportDialog dialog(sampleReport(), nullptr);
    dialog.descriptionEdit->setPlainText(QStringLiteral("Zwei\nZeilen ä"));
    saveAs(path);
    dialog.saveToFile();
    EXPECT_TRUE(dialog.statusLabel->text().startsWith(QStringLiteral("Saved. You can send the file")));
    const std::vector<std::uint8_t> bytes = CorvelaneTest::readBytes(path.toStdString());
    QByteArray expected = shown(dialog).toUtf8();
    expected.replace("\n", "\r\n");
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size())), expected);
    ASSERT_GE(bytes.size(), 3u);
    EXPECT_NE(bytes[0], 0xEF);
}

TEST_F(ReportDialogTest, CancellingTheFileDialogChangesNothing)
{
    ReportDialog dialog(sampleReport(), nullptr);
    dialog.statusLabel->setText(QStringLiteral("before"));
    CorvelaneTest::whenModalOpens([](QWidget* widget) { static_cast<QDialog*>(widget)->reject(); });
    dialog.saveToFile();
    EXPECT_EQ(dialog.statusLabel->text(), QStringLiteral("before"));
}

// A file-size limit below the report's size makes every write past it fail as a full disk
// does: the dialog says so and leaves neither a cut file nor a temporary one behind.
TEST_F(ReportDialogTest, AFailedWriteSaysSoAndLeavesNoCutFile)
{
    CorvelaneTest::TempDir folder;
    const QString path = QString::fromStdString((folder.path() / "report.txt").string());
    ReportDialog dialog(sampleReport(), nullptr);
    dialog.descriptionEdit->setPlainText(QString(4000, QLatin1Char('x')));
    ASSERT_TRUE(waitUntil([&] { return shown(dialog).contains(QStringLiteral("COMMENT")); }, 5000));

    rlimit previous{};
    getrlimit(RLIMIT_FSIZE, &previous);
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = previous;
    small.rlim_cur = 1024;
    setrlimit(RLIMIT_FSIZE, &small);
    EXPECT_FALSE(writeReportFile(path, shown(dialog).toStdString()));
    setrlimit(RLIMIT_FSIZE, &previous);
    std::signal(SIGXFSZ, oldHandler);

    EXPECT_TRUE(std::filesystem::is_empty(folder.path()));
}

// Where no temporary file can be made beside the old file the save fails, and the old file stays
// byte for byte: writing it directly instead empties it first, and a write that then fails (a
// full disk, a read-only folder) loses it.
TEST_F(ReportDialogTest, WhereNoTemporaryFileCanBeMadeTheOldFileStaysAsItWas)
{
    CorvelaneTest::TempDir folder;
    const std::filesystem::path path = folder.path() / "report.txt";
    const std::string old = "the report saved last week\r\n";
    CorvelaneTest::writeText(path, old);
    CorvelaneTest::ClosedFolder closed(folder.path());
    if (!closed.closed())
        GTEST_SKIP() << "no way to close a folder here";
    EXPECT_FALSE(writeReportFile(QString::fromStdString(path.string()), "a new report\n"));
    const std::vector<std::uint8_t> bytes = CorvelaneTest::readBytes(path);
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), old);
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder.path()))
        names.push_back(entry.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{"report.txt"});
}

TEST_F(ReportDialogTest, AnUnwritablePlaceSaysTheFileCouldNotBeWritten)
{
    CorvelaneTest::TempDir folder;
    CorvelaneTest::writeText(folder.path() / "plain", "a file, not a folder");
    EXPECT_FALSE(writeReportFile(QString::fromStdString((folder.path() / "plain" / "report.txt").string()), "x\n"));
}
