#include "tests/support/WindowTestKit.h"

#include "reports/dialog/ReportDialog.h"
#include "window/theme/StyleSheet.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QScreen>

#include <gtest/gtest.h>

#include <pwd.h>
#include <unistd.h>

using namespace CorvelaneVideo;
using CorvelaneTest::waitUntil;

// The dialog as the user first sees it: the user's name and the film's name masked in the text.
TEST(ReportDialogScreen, ShowsTheMaskedText)
{
    CorvelaneTest::startWithFreshSettings();
    qApp->setStyle(QStringLiteral("Fusion"));
    qApp->setStyleSheet(applicationStyleSheet());
    const std::string user = getpwuid(getuid())->pw_name;
    ProblemReport report;
    report.reason = "crash";
    report.version = "2.2.0";
    report.playback = "matroska,webm, video h264 1920x1080 yuv420p, audio ac3 6 ch, duration 5400 s, local drive";
    report.logLines = {"open file /home/" + user + "/Films/Summer Holiday 2024.mkv", "seek 754.2 exact"};
    report.crashText = "Exception 0xC0000005 at corvelane-video+0x1a2b3c\n";
    {
        ReportDialog dialog(report, nullptr);
        dialog.move(100, 100);
        dialog.resize(760, 640);
        dialog.show();
        ASSERT_TRUE(waitUntil([&] { return dialog.isVisible(); }, 5000));
        waitUntil([] { return false; }, 300);
        const QString text = dialog.reportView->toPlainText();
        if (user.size() >= 3) {
            EXPECT_TRUE(text.contains(QStringLiteral("/home/<user>/Films/"))) << text.toStdString();
        }
        EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("file-[0-9a-f]{8}\\.mkv")))) << text.toStdString();
        EXPECT_FALSE(text.contains(QStringLiteral("Summer Holiday")));

        const QImage image = QGuiApplication::primaryScreen()->grabWindow(0).toImage().copy(dialog.frameGeometry());
        const QString folder = QStringLiteral(CORVELANE_BINARY_DIR "/test-artifacts/reports");
        QDir().mkpath(folder);
        EXPECT_TRUE(image.save(folder + "/report-dialog.png"));
    }
    qApp->setStyleSheet(QString());
}
