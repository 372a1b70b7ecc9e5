// About, the update check and the problem report's entry: what the report is given, when the
// manifest is fetched and how both results reach the user.
#include "window/main/MainWindow.h"

#include "i18n/Translate.h"
#include "media/input/NetworkPath.h"
#include "platform/text/Paths.h"
#include "reports/CrashHandler.h"
#include "reports/LastLines.h"
#include "reports/ProblemReport.h"
#include "reports/UpdateCheck.h"
#include "reports/dialog/ReportDialog.h"
#include "ui/jobs/DetachedJob.h"
#include "window/main/WindowSettings.h"
#include "ui/theme/ThemedDialogs.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QLabel>
#include <QSettings>
#include <QUrl>

#include <filesystem>

namespace CorvelaneVideo {

namespace {

// Shows the About box, runs the update check, and collects what a problem report contains. An
// update check leaves the GUI thread in checkForUpdates, fetches in runUpdateCheck and comes back
// to showUpdateResult, with silent carried along to decide what the user gets to see.
// openReportDialog fills the report with the playback description, the log's last lines and the
// crash text before the dialog opens. offerReport only shows a bar, and no more often than this
// limit allows.
constexpr int kMaxOffers = 3;

// The crash text is named by a marker file, which is outside input: only a crash text the
// handler writes into the data folder is read ("?" and any other file give no crash text), and
// readLastLines reads regular files only, without following a link, with a bounded read.
std::string crashTextAt(const QString& dataFolder, const QString& path)
{
    // A refused path gives the same empty text as a report without a crash, so the caller needs no
    // case of its own.
    if (!isCrashTextPath(dataFolder.toStdWString(), path.toStdWString()))
        return std::string();
    std::string text;
    for (std::string line : readLastLines(path.toStdWString(), 20)) {
        // Takes off the three bytes of a UTF-8 byte order mark, which would otherwise end up in
        // the report's text.
        if (line.size() >= 3 && line.compare(0, 3, "\xEF\xBB\xBF") == 0)
            line.erase(0, 3);
        text += line;
        text += '\n';
    }
    return text;
}

}  // namespace

void MainWindow::showAbout()
{
    infoDialog(this, translateUi(QStringLiteral("About")),
               translateUi(QStringLiteral("Corvelane Video %1")).arg(QCoreApplication::applicationVersion()),
               translateUi(QStringLiteral("A video player for Windows with the Corvelane Player sound engine.")));
}

// Runs one check at a time. The flag set here is cleared in showUpdateResult, so a job that cannot
// start has to end there as well, or no later check would ever run.
void MainWindow::checkForUpdates(bool silent)
{
    if (updateCheckRunning)
        return;
    updateCheckRunning = true;
    if (!silent)
        showMessage(translateUi(QStringLiteral("Checking for updates…")), 0);
    std::string version = QCoreApplication::applicationVersion().toStdString();
    std::string address = updateManifestUrl();
    // The job is detached and can outlive the window. The QPointer turns null when the window is
    // destroyed, and the job itself only passes it on.
    QPointer<MainWindow> guard(this);
    const bool started = startDetachedJob([guard, version, address, silent] { runUpdateCheck(guard, version, address, silent); });
    if (!started) {
        UpdateCheckResult failed;
        failed.message = "The update check could not be started.";
        showUpdateResult(failed, version, silent);
    }
}

// Runs on the job's thread, where widgets must not be touched. That is why it works on plain
// values and posts the result back to the GUI thread, where the window is used.
void MainWindow::runUpdateCheck(QPointer<MainWindow> guard, const std::string& version, const std::string& address, bool silent)
{
    UpdateCheckResult result = fetchUpdateManifest(address, version, 10000);
    postToGuiFor(std::move(guard), [result = std::move(result), version, silent](MainWindow* window) {
        window->showUpdateResult(result, version, silent);
    });
}

// Ends every check, on the GUI thread. A silent check speaks up only for a newer version; a check
// the user asked for also reports a failure or that the version is the latest.
void MainWindow::showUpdateResult(const UpdateCheckResult& result, const std::string& ownVersion, bool silent)
{
    updateCheckRunning = false;
    // Takes down the “Checking for updates…” text. A silent check never put one up, so it must not
    // clear a banner that belongs to something else.
    if (!silent)
        showMessage(QString(), 0);
    if (!result.ok) {
        if (!silent)
            infoDialog(this, translateUi(QStringLiteral("Updates")), translateUi(QStringLiteral("The update check did not work.")),
                       QString::fromStdString(result.message));
        return;
    }
    if (!result.newer && silent)
        return;
    const QString own = QString::fromStdString(ownVersion);
    const bool automatic = QSettings().value(settingKeys::kAutomaticUpdates, true).toBool();
    const QString checkText = translateUi(QStringLiteral("Automatically check for updates"));
    // Begins as the saved setting, so a dialog that leaves it alone writes the same value back.
    bool checked = automatic;
    int answer = -1;
    if (result.newer) {
        answer = showMessageDialog(
            this, translateUi(QStringLiteral("Updates")),
            translateUi(QStringLiteral("Version %1 is available.")).arg(QString::fromStdString(result.version)),
            translateUi(QStringLiteral("You have version %1. The download page has the installer; install it over the old "
                                       "one, your library and settings stay."))
                .arg(own),
            {translateUi(QStringLiteral("Open the download page")), translateUi(QStringLiteral("Later"))}, 0, -1, checkText,
            automatic, &checked);
    } else {
        answer = showMessageDialog(this, translateUi(QStringLiteral("Updates")),
                                   translateUi(QStringLiteral("You have the latest version.")),
                                   translateUi(QStringLiteral("Corvelane Video %1.")).arg(own),
                                   {translateUi(QStringLiteral("Open the download page"))}, 0, -1, checkText, automatic, &checked);
    }
    // The check box is saved whichever button closed the dialog, so “Later” keeps a changed choice
    // too.
    QSettings().setValue(settingKeys::kAutomaticUpdates, checked);
    // 0 is the first button, which opens the download page in both dialogs; any other answer opens
    // nothing.
    if (answer == 0)
        QDesktopServices::openUrl(QUrl(QString::fromStdString(result.downloadUrl)));
}

// Describes the playback in one line for the report, for example “matroska, video h264 1920x1080
// yuv420p, audio aac 2 ch, duration 63 s, size 10 MB” and then the decoder and the kind of drive.
// Streams that are neither video nor audio are left out.
QString MainWindow::diagnosticsText()
{
    if (controller->state == PlaybackController::Closed)
        return translateUi(QStringLiteral("nothing is playing"));
    const MediaInfo& info = controller->mediaInfo;
    QStringList parts{QString::fromStdString(info.container)};
    for (const StreamInfo& stream : info.streams) {
        if (stream.kind == StreamKind::Video) {
            QString part = translateUi(QStringLiteral("video %1 %2x%3"))
                               .arg(QString::fromStdString(stream.codec))
                               .arg(stream.width)
                               .arg(stream.height);
            if (!stream.pixelFormat.empty())
                part += QLatin1Char(' ') + QString::fromStdString(stream.pixelFormat);
            if (!stream.hdrKind.empty())
                part += QLatin1Char(' ') + QString::fromStdString(stream.hdrKind);
            parts << part;
        } else if (stream.kind == StreamKind::Audio) {
            parts << translateUi(QStringLiteral("audio %1 %2 ch")).arg(QString::fromStdString(stream.codec)).arg(stream.channels);
        }
    }
    // The cast cuts off the fraction: 63.9 seconds are given as 63.
    parts << translateUi(QStringLiteral("duration %1 s")).arg(static_cast<qint64>(info.duration));
    // A MB is 1048576 bytes here, so a file of 10485760 bytes gives 10.
    parts << translateUi(QStringLiteral("size %1 MB")).arg(info.fileSize / 1048576);
    parts << translateUi(QStringLiteral("decoder %1")).arg(QString::fromStdString(controller->decoderDescription()));
    // The path serves only to tell a network drive from a local one; it is not written into the
    // text itself.
    parts << (isNetworkPath(platform::pathFromWide(currentPath)) ? translateUi(QStringLiteral("network drive"))
                                                                 : translateUi(QStringLiteral("local drive")));
    return parts.join(translateUi(QStringLiteral(", ")));
}

// Gathers everything first and then blocks in exec until the dialog is closed, so the report shows
// the playback as it was when the dialog was asked for. The crash path may name any file, since
// crashTextAt decides whether it is read.
void MainWindow::openReportDialog(const QString& reason, const QString& crashTextPath)
{
    ProblemReport report;
    report.reason = reason.toStdString();
    report.version = QCoreApplication::applicationVersion().toStdString();
    report.playback = diagnosticsText().toStdString();
    report.logLines = readLastLines((dataFolder() + QStringLiteral("/seek.log")).toStdWString(), 60);
    report.crashText = crashTextAt(dataFolder(), crashTextPath);
    ReportDialog dialog(report, this);
    dialog.exec();
}

// Offers a report without opening the dialog. It does nothing if the user switched offers off,
// which are on by default, or if the limit is reached.
void MainWindow::offerReport(const QString& reason)
{
    if (!QSettings().value(settingKeys::kReportOffers, true).toBool() || offerCount >= kMaxOffers)
        return;
    // An error on show has the user's attention; a later problem can still be offered.
    if (banner->isVisible() && !banner->property("info").toBool())
        return;
    // Counted only once the bar is really shown, so an offer held back by an error on the banner
    // does not use up one of the three.
    ++offerCount;
    offerReason = reason;
    offerText->setText(translateUi(QStringLiteral("The player noticed a problem. A report helps to fix it.")));
    offerText->setToolTip(reason);
    offerBar->show();
}

}  // namespace CorvelaneVideo
