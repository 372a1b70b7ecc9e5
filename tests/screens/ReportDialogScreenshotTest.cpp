/*
 * Shows ReportDialog on a real screen and checks its text and its status line, saving pictures
 * along the way. The first test feeds in a log line with the user's name and a film's name and
 * expects both masked. The second goes through six languages, makes a send fail and a save succeed
 * in each, and measures whether the resulting sentence fits its label. Style, language and report
 * address are shared by the process and are reset at the end.
 */
#include "tests/support/WindowTestKit.h"

#include "i18n/Translate.h"
#include "reports/dialog/ReportDialog.h"
#include "ui/theme/StyleSheet.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QTimer>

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
    // Holds both things to be masked, the account name in the path and the film's title.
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
        // A shorter account name is not expected to be masked, so nothing is checked for it.
        if (user.size() >= 3) {
            EXPECT_TRUE(text.contains(QStringLiteral("/home/<user>/Films/"))) << text.toStdString();
        }
        // The title gives way to eight hex digits while the ending stays, as in
        // "file-1a2b3c4d.mkv".
        EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("file-[0-9a-f]{8}\\.mkv")))) << text.toStdString();
        EXPECT_FALSE(text.contains(QStringLiteral("Summer Holiday")));

        const QImage image = QGuiApplication::primaryScreen()->grabWindow(0).toImage().copy(dialog.frameGeometry());
        const QString folder = QStringLiteral(CORVELANE_BINARY_DIR "/test-artifacts/reports");
        QDir().mkpath(folder);
        EXPECT_TRUE(image.save(folder + "/report-dialog.png"));
    }
    qApp->setStyleSheet(QString());
}

namespace {

// The whole of the status text lies inside the label, and the label inside the dialog.
void expectStatusShownWhole(const ReportDialog& dialog, const QString& what)
{
    // The text is laid out again with word wrap at the label's own width and compared with the
    // room there is. In a label of 400 by 34, a text wrapped to three lines of 17 needs 51 and
    // fails on height, though its width fits. The last check catches a label that is large enough
    // but reaches beyond the dialog.
    const QLabel* label = dialog.statusLabel;
    const QRect room = label->contentsRect();
    const QRect needed = label->fontMetrics().boundingRect(room, int(label->alignment()) | Qt::TextWordWrap, label->text());
    EXPECT_LE(needed.width(), room.width()) << what.toStdString() << ": " << label->text().toStdString();
    EXPECT_LE(needed.height(), room.height()) << what.toStdString() << ": " << label->text().toStdString();
    EXPECT_TRUE(dialog.rect().contains(label->geometry())) << what.toStdString();
}

void saveArtifact(const ReportDialog& dialog, const QString& name)
{
    // The grab covers the whole screen and is cut to the dialog with its window frame, so the
    // dialog must be on the screen and uncovered.
    const QImage image = QGuiApplication::primaryScreen()->grabWindow(0).toImage().copy(dialog.frameGeometry());
    const QString folder = QStringLiteral(CORVELANE_BINARY_DIR "/test-artifacts/reports");
    QDir().mkpath(folder);
    EXPECT_TRUE(image.save(folder + "/" + name + ".png"));
}

}  // namespace

// At the dialog's own size, the longest status sentences of every language wrap and keep their
// end: the English send failure, and each language's save message with the address to send to.
TEST(ReportDialogScreen, LongStatusSentencesStayWholeInEveryLanguage)
{
    CorvelaneTest::startWithFreshSettings();
    qApp->setStyle(QStringLiteral("Fusion"));
    qApp->setStyleSheet(applicationStyleSheet());
    // A port nobody listens on refuses at once.
    qputenv("CORVELANE_REPORT_URL", "http://127.0.0.1:1/api/video-report");
    const QString folder = QDir::tempPath() + QStringLiteral("/corvelane-status-line");
    QDir().mkpath(folder);
    ProblemReport report;
    report.reason = "sent by the user";
    report.version = "2.2.0";
    for (const QString language : {"en", "uk", "pl", "de", "fr", "es"}) {
        // Assigns to a value the whole process shares, so each round replaces the last one's
        // language and the end of the test sets English again.
        uiLanguage() = language;
        ReportDialog dialog(report, nullptr);
        dialog.move(100, 100);
        dialog.show();
        ASSERT_TRUE(waitUntil([&] { return dialog.isVisible(); }, 5000));

        dialog.sendButton->click();
        ASSERT_TRUE(waitUntil([&] { return !dialog.sending; }, 10000)) << language.toStdString();
        waitUntil([] { return false; }, 200);
        // This sentence is English in all six languages, so one beginning serves every round.
        EXPECT_TRUE(dialog.statusLabel->text().startsWith(QStringLiteral("The report could not be sent")));
        expectStatusShownWhole(dialog, language + " send failure");
        saveArtifact(dialog, "status-send-failure-" + language);

        const QString path = folder + "/report-" + language + ".txt";
        CorvelaneTest::whenModalOpens(
            [path](QWidget* widget) {
                auto* fileDialog = qobject_cast<QFileDialog*>(widget);
                ASSERT_NE(fileDialog, nullptr);
                // The name is the one Qt's own file dialog gives its input line; a native dialog
                // has no such child.
                fileDialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(path);
                // Queued, so the dialog accepts only after this handler has returned. It is called
                // by name because accept is protected in QFileDialog.
                QMetaObject::invokeMethod(fileDialog, "accept", Qt::QueuedConnection);
                // If the dialog is still open after a second, it is rejected, or the click on Save
                // would not return. As the timer's context, the dialog cancels it when destroyed.
                QTimer::singleShot(1000, fileDialog, [fileDialog] { fileDialog->reject(); });
            },
            20000);
        dialog.saveButton->click();
        waitUntil([] { return false; }, 200);
        // The host closes the sentence, except where the word order puts "senden" after it.
        EXPECT_TRUE(dialog.statusLabel->text().endsWith(QStringLiteral(CORVELANE_MAKER_HOST ".")) ||
                    dialog.statusLabel->text().endsWith(QStringLiteral(CORVELANE_MAKER_HOST " senden.")))
            << dialog.statusLabel->text().toStdString();
        expectStatusShownWhole(dialog, language + " saved");
        saveArtifact(dialog, "status-saved-" + language);
    }
    uiLanguage() = QStringLiteral("en");
    qunsetenv("CORVELANE_REPORT_URL");
    QDir(folder).removeRecursively();
    qApp->setStyleSheet(QString());
}
