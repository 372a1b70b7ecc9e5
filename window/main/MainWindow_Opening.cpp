// Opening a file, the Open dialog, drops, and the receiving end of a second start's hand-off.
#include "window/main/MainWindow.h"

#include "i18n/Translate.h"
#include "library/history/PlayHistory.h"
#include "library/pages/WelcomeView.h"
#include "platform/window/WinWindow.h"
#include "window/controls/ControlBar.h"
#include "window/controls/SeekSlider.h"
#include "window/controls/TimelinePreviews.h"
#include "window/main/HandOffMessage.h"
#include "window/texts/TimeTexts.h"

#include <QCoreApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QMimeData>
#include <QStackedWidget>

namespace CorvelaneVideo {

bool MainWindow::openFile(const QString& path)
{
    pendingRepeatStart = -1.0;
    showError(QString());
    opening = true;
    std::string error;
    if (!controller->open(path.toStdWString(), error)) {
        opening = false;
        showError(translateUi(QStringLiteral("Could not open “%1”: %2"))
                      .arg(QFileInfo(path).fileName(), QString::fromStdString(error)));
        return false;
    }
    currentPath = path.toStdWString();
    timelinePreviews->setSource(controller->hasVideo ? path : QString(), controller->duration);
    if (fullScreen && !controller->hasVideo)
        setFullScreen(false);
    pages->setCurrentWidget(controller->hasVideo ? static_cast<QWidget*>(playerPage) : static_cast<QWidget*>(startPage));
    setWindowTitle(translateUi(QStringLiteral("%1 — Corvelane Video %2"))
                       .arg(QFileInfo(path).fileName(), QCoreApplication::applicationVersion()));
    controlBar->setDuration(controller->duration);
    std::vector<double> marks;
    for (const ChapterInfo& chapter : controller->mediaInfo.chapters)
        marks.push_back(chapter.start);
    controlBar->seekSlider()->setMarks(marks);
    controlBar->setPosition(0.0);
    controller->setVolume(volume);
    cancelAutoNext();

    const ResumePoint resume = playHistory->beginFile(currentPath, controller->mediaInfo);
    if (resume.subtitleTrack != -2)
        controller->selectSubtitleTrack(resume.subtitleTrack);
    if (resume.resume > 0) {
        controller->seek(resume.resume);
        showMessage(translateUi(QStringLiteral("Resuming at %1 · Home to start over")).arg(formatTime(resume.resume)), 5000);
    }
    if (resume.audioStream >= 0)
        controller->selectAudioStream(resume.audioStream);
    opening = false;

    refreshTrackLists();
    bool hasAudio = false;
    for (const StreamInfo& stream : controller->mediaInfo.streams)
        hasAudio = hasAudio || stream.kind == StreamKind::Audio;
    controlBar->setAudioTracksEnabled(hasAudio);
    controller->play();
    return true;
}

void MainWindow::openFileDialog()
{
    const QString path = QFileDialog::getOpenFileName(this, translateUi(QStringLiteral("Open file")), QString(),
                                                      translateUi(QStringLiteral("Video and audio (*.*)")));
    if (!path.isEmpty())
        openFile(path);
}

void MainWindow::dragEnterEvent(QDragEnterEvent* event)
{
    if (event->mimeData()->hasUrls())
        event->acceptProposedAction();
}

void MainWindow::dropEvent(QDropEvent* event)
{
    const QList<QUrl> urls = event->mimeData()->urls();
    if (!urls.isEmpty() && urls.first().isLocalFile())
        openFile(urls.first().toLocalFile());
}

bool MainWindow::nativeEvent(const QByteArray& eventType, void* message, qintptr* result)
{
    if (eventType != "windows_generic_MSG" || !message)
        return QMainWindow::nativeEvent(eventType, message, result);
    const auto* msg = static_cast<const win::MSG*>(message);
    if (msg->message != win::WM_COPYDATA)
        return QMainWindow::nativeEvent(eventType, message, result);
    const std::optional<QString> path = readHandOff(reinterpret_cast<const win::COPYDATASTRUCT*>(msg->lParam));
    // A closing window would drop the file while its sender thinks it delivered: refuse, and
    // the sender opens it itself.
    if (!path || closing) {
        *result = 0;
        return true;
    }
    QTimer::singleShot(0, this, [this, path = *path] { takeHandOff(path); });
    *result = 1;
    return true;
}

void MainWindow::takeHandOff(const QString& path)
{
    if (isMinimized() || isHidden())
        showNormal();
    raise();
    activateWindow();
    if (!path.isEmpty())
        openFile(path);
}

}  // namespace CorvelaneVideo
