// Opening a file, playlists and playlist files, the previous and next files, auto-next, the Open
// dialog, drops, and the receiving end of a second start's hand-off.
#include "window/main/MainWindow.h"

#include "i18n/Translate.h"
#include "library/database/LibraryDatabase.h"
#include "library/database/LibraryPath.h"
#include "library/history/PlayHistory.h"
#include "library/pages/LibraryView.h"
#include "library/playlists/PlaylistImport.h"
#include "library/service/LibraryService.h"
#include "library/pages/WelcomeView.h"
#include "platform/sysinfo/ProcessHeap.h"
#include "platform/text/Paths.h"
#include "platform/trace/StartupTrace.h"
#include "render/widget/VideoRenderer.h"
#include "platform/window/WinWindow.h"
#include "ui/controls/ControlBar.h"
#include "ui/controls/SeekSlider.h"
#include "ui/controls/TimelinePreviews.h"
#include "window/main/HandOffMessage.h"
#include "window/main/Neighbours.h"
#include "ui/texts/TimeTexts.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QMimeData>
#include <QStackedWidget>

#include <filesystem>

namespace CorvelaneVideo {

namespace {

// Takes a path from the Open dialog, a drop, a playlist or a second start's message and brings it
// to playback. The shown routes end in openFile, which sends playlist files to an import on the
// library's job thread; its result comes back to playImported and through playFromQueue to
// openFile again. currentPath and playQueue are the shared state: they decide the previous and
// next file, so both must be set before updateNeighbours runs. startAutoNext counts down to the
// next file, and opening a media file or showing the library cancels that countdown.
bool isPlaylistFile(const QString& path)
{
    return path.endsWith(QStringLiteral(".m3u8"), Qt::CaseInsensitive) ||
           path.endsWith(QStringLiteral(".m3u"), Qt::CaseInsensitive);
}

}  // namespace

// Opens one media file and starts it, or hands a playlist file to the import. For a playlist, true
// means just that the import was asked for, since nothing has played yet. For a media file, false
// means the error is already on the banner.
bool MainWindow::openFile(const QString& path)
{
    if (isPlaylistFile(path))
        return importPlaylistFile(path);
    pendingRepeatStart = -1.0;
    showError(QString());
    // Stays true until the saved tracks and position are applied. Both ways out from here on,
    // failure and success, must clear it.
    opening = true;
    std::string error;
    const bool opened = controller->open(path.toStdWString(), error);
    // The playback before is gone now, its decoders' memory with it: give its pages back, or a
    // user going through a folder would see the player grow file by file.
    win::HeapCompact(win::GetProcessHeap(), 0);
    if (!opened) {
        // A failed open can leave the old playback running or closed. While the controller is not
        // Closed, the window keeps showing the old file and currentPath stays as it was. The error
        // comes after showNoFile, so it stands on the page the user ends up with.
        opening = false;
        // Past the probe the old playback is already gone: show nothing of it any longer.
        if (controller->state == PlaybackController::Closed && !currentPath.empty())
            showNoFile();
        showError(translateUi(QStringLiteral("Could not open “%1”: %2"))
                      .arg(QFileInfo(path).fileName(), QString::fromStdString(error)));
        return false;
    }
    // From here on the new file is the current one. The play history and the neighbour search
    // below both read currentPath, so it has to be set before them.
    currentPath = path.toStdWString();
    // A file without video gives the previews an empty path, so they do not go on working from the
    // file before. It also leaves full screen and shows the start page in place of the player.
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
    // Has to come before the resume message: cancelling a running countdown empties the banner and
    // would wipe that text.
    cancelAutoNext();

    const ResumePoint resume = playHistory->beginFile(platform::pathFromWide(currentPath), controller->mediaInfo);
    // -2 leaves the controller's own choice of subtitles alone. Any other value is passed on,
    // negative ones included; refreshTrackLists counts a selected track below 0 as no active
    // subtitles.
    if (resume.subtitleTrack != -2)
        controller->selectSubtitleTrack(resume.subtitleTrack);
    if (resume.resume > 0) {
        controller->seek(resume.resume);
        showMessage(translateUi(QStringLiteral("Resuming at %1 · Home to start over")).arg(formatTime(resume.resume)), 5000);
    }
    if (resume.audioStream >= 0)
        controller->selectAudioStream(resume.audioStream);
    opening = false;

    // Comes after the saved tracks are selected, because it marks the subtitle track that is
    // selected at this moment.
    refreshTrackLists();
    bool hasAudio = false;
    for (const StreamInfo& stream : controller->mediaInfo.streams)
        hasAudio = hasAudio || stream.kind == StreamKind::Audio;
    controlBar->setAudioTracksEnabled(hasAudio);
    updateNeighbours();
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

// Takes the first dropped item and ignores the rest. A first item that is not a local file, such
// as a web link, opens nothing, although dragEnterEvent accepted the drag for having a URL at all.
void MainWindow::dropEvent(QDropEvent* event)
{
    const QList<QUrl> urls = event->mimeData()->urls();
    if (!urls.isEmpty() && urls.first().isLocalFile())
        openFile(urls.first().toLocalFile());
}

// Receives the path a second start sends with WM_COPYDATA. The answer in result tells the sender
// who opens the file: 1 means this window took it, 0 means it was refused. Other messages go to
// the base class untouched.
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
    platform::trace::markStartStep(platform::trace::StartStep::HandOffReceived);
    // The sender waits inside its SendMessage call until this handler returns, and the message's
    // data is valid only that long. So the path is copied into the lambda and the file is opened
    // on a later turn of the event loop, after the answer is given.
    QTimer::singleShot(0, this, [this, path = *path] { takeHandOff(path); });
    *result = 1;
    return true;
}

// An empty path is a valid hand-off: the second start had no file, and the window just comes to
// the front.
void MainWindow::takeHandOff(const QString& path)
{
    if (isMinimized() || isHidden())
        showNormal();
    raise();
    activateWindow();
    if (!path.isEmpty())
        openFile(path);
}

// Puts the window back to the state without a file, also when openFile fails after the old
// playback is gone. currentPath must be cleared before updateNeighbours, which then switches both
// neighbour buttons off without starting a job.
void MainWindow::showNoFile()
{
    renderer->clearPicture();
    timelinePreviews->setSource(QString(), 0.0);
    hidePreview();
    if (fullScreen)
        setFullScreen(false);
    setWindowTitle(translateUi(QStringLiteral("Corvelane Video %1")).arg(QCoreApplication::applicationVersion()));
    currentPath.clear();
    pages->setCurrentWidget(startPage);
    controlBar->setDuration(0.0);
    controlBar->setPosition(0.0);
    controlBar->seekSlider()->setMarks({});
    playHistory->close();
    updateNeighbours();
}

// Returns false for a request that repeats the last path within the double-click interval, so a
// double click does not start the same file twice. A refused request renews the time as well: with
// an interval of 500 ms, requests at 0, 300 and 600 ms give true, false, false. A negative
// lastPlayRequestMs means there was no request yet.
bool MainWindow::takePlayRequest(const QString& path)
{
    const std::int64_t now = elapsedMs();
    const bool repeat = path == lastPlayRequest && lastPlayRequestMs >= 0 &&
                        now - lastPlayRequestMs < QApplication::doubleClickInterval();
    lastPlayRequest = path;
    lastPlayRequestMs = now;
    return !repeat;
}

// The file is read, and its playlist written, on the library's job thread: a file of 100 000
// lines keeps the window answering. True when the import was asked for; what it came to shows
// when it is done.
bool MainWindow::importPlaylistFile(const QString& path)
{
    const QFileInfo file(path);
    const QString base = file.completeBaseName();
    // Names for the new playlist in order of preference, 99 in all: “Jazz.m3u8” gives “Jazz”,
    // “Jazz (2)” and so on up to “Jazz (99)”.
    std::vector<std::string> names{base.toStdString()};
    for (int number = 2; number <= 99; ++number)
        names.push_back(translateUi(QStringLiteral("%1 (%2)")).arg(base).arg(number).toStdString());
    library->importPlaylist(platform::pathFromUtf16(path.toStdU16String()), std::move(names), true, this,
                            [this, name = file.fileName()](PlaylistImport imported) { playImported(name, imported); });
    return true;
}

// Runs when the import job is done. Without entries there is an error text, a refused change is
// reported, and any other outcome except Imported ends silently. The entries are moved out of
// imported, so it must not be read for them afterwards.
void MainWindow::playImported(const QString& fileName, PlaylistImport& imported)
{
    if (imported.outcome == PlaylistImport::Outcome::NoEntries) {
        showError(translateUi(QStringLiteral("The playlist “%1” has no entries.")).arg(fileName));
        return;
    }
    if (imported.outcome == PlaylistImport::Outcome::Refused)
        reportLibraryChangeFailed();
    if (imported.outcome != PlaylistImport::Outcome::Imported)
        return;
    libraryView->refresh();
    playFromQueue(imported.id, std::move(imported.entries), imported.firstPlayable);
}

// Starts a playlist at the given entry, with help from firstEntryOnDisk to choose one that exists.
// An index outside the list, which covers any index into an empty one, returns false and leaves
// the current queue as it is.
bool MainWindow::playPlaylist(qint64 playlistId, int index)
{
    std::vector<std::string> paths = library->database().playlistEntries(playlistId);
    if (index < 0 || index >= static_cast<int>(paths.size()))
        return false;
    const int first = firstEntryOnDisk(paths, index);
    return playFromQueue(playlistId, std::move(paths), first);
}

// Makes paths the queue and opens the entry at first; a negative first means no entry can be
// opened. The queue is replaced in that case too. It is set before openFile because
// updateNeighbours, called from there, copies it.
bool MainWindow::playFromQueue(qint64 playlistId, std::vector<std::string> paths, int first)
{
    playQueue = std::move(paths);
    playQueuePlaylist = playlistId;
    if (first >= 0) {
        const std::filesystem::path file = pathFromLibraryPath(playQueue[static_cast<std::size_t>(first)]);
        return openFile(QString::fromStdU16String(platform::pathToUtf16(file)));
    }
    showError(translateUi(QStringLiteral("The playlist has no file that can be opened.")));
    return false;
}

// Gives the previous file for a negative direction and the next one otherwise, or an empty string
// if there is none. Unlike updateNeighbours it searches on the calling thread, because its callers
// need the answer at once.
std::wstring MainWindow::neighbourFile(int direction)
{
    const Neighbours both = neighbourFiles();
    const std::string& path = direction < 0 ? both.previous : both.next;
    return path.empty() ? std::wstring() : platform::pathToWide(pathFromLibraryPath(path));
}

Neighbours MainWindow::neighbourFiles()
{
    if (currentPath.empty())
        return {};
    return neighboursOf(
        libraryPath(platform::pathFromWide(currentPath)), playQueue,
        [this] { return library ? library->queryItems(std::string(), 0, 0) : std::vector<LibraryItem>(); },
        [](const std::string& entry) { return entryIsOnDisk(pathFromLibraryPath(entry)); });
}

void MainWindow::playNeighbour(int direction)
{
    const std::wstring path = neighbourFile(direction);
    if (!path.empty())
        openFile(QString::fromStdWString(path));
}

// The walk tests the queue's files on disk (100 000 of them after a big import) and reads the
// whole library: a job of the library's, whose answer only the newest request takes.
void MainWindow::updateNeighbours()
{
    // Counted up even when no file is open. Otherwise a job still running for the file before
    // could pass the check below and switch the buttons on again.
    const int asked = ++neighbourRequests;
    if (currentPath.empty()) {
        controlBar->setNeighbours(false, false);
        return;
    }
    library->runJob<Neighbours>(
        [queue = playQueue, current = libraryPath(platform::pathFromWide(currentPath))](LibraryDatabase& own) {
            return neighboursOf(
                current, queue, [&own] { return own.queryItems(std::string(), 0, 0); },
                [](const std::string& entry) { return entryIsOnDisk(pathFromLibraryPath(entry)); });
        },
        this,
        [this, asked](Neighbours both) {
            if (asked == neighbourRequests)
                controlBar->setNeighbours(!both.previous.empty(), !both.next.empty());
        });
}

// Begins the countdown if the setting is on and a next file exists. The path is fixed here, so a
// later change to the queue does not change which file the countdown opens.
void MainWindow::startAutoNext()
{
    if (!autoNext || !library)
        return;
    autoNextPath = neighbourFile(+1);
    if (autoNextPath.empty())
        return;
    autoNextRemaining = 5;
    showAutoNextCount();
    autoNextTimer.start();
}

// The count starts at 5 and each tick takes one off: the banner shows 5, 4, 3, 2, 1, and the fifth
// tick opens the file.
void MainWindow::autoNextTick()
{
    --autoNextRemaining;
    if (autoNextRemaining < 1) {
        // The timer is stopped and the path taken out first, so that cancelAutoNext inside
        // openFile finds no countdown to cancel.
        autoNextTimer.stop();
        const std::wstring path = std::move(autoNextPath);
        autoNextPath.clear();
        if (!path.empty())
            openFile(QString::fromStdWString(path));
        return;
    }
    showAutoNextCount();
}

// Shows the library's title for the next file, or its file name without the extension if the
// library does not know it. The duration of 0 keeps the text up until the next tick replaces it.
void MainWindow::showAutoNextCount()
{
    const std::filesystem::path next = platform::pathFromWide(autoNextPath);
    const std::optional<LibraryItem> item = library->itemByPath(next);
    const QString title = item ? QString::fromStdString(item->title)
                               : QFileInfo(QString::fromStdWString(autoNextPath)).completeBaseName();
    showMessage(translateUi(QStringLiteral("Next: %1 — in %2 s · Esc to cancel")).arg(title, QString::number(autoNextRemaining)), 0);
}

void MainWindow::cancelAutoNext()
{
    // Without a running countdown the banner may hold someone else's text, so it is left alone.
    if (!autoNextTimer.isActive())
        return;
    autoNextTimer.stop();
    autoNextPath.clear();
    showMessage(QString(), 0);
}

}  // namespace CorvelaneVideo
