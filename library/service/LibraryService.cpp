/*
 * Runs scans as a cycle held together by generation, running and rescanPending. startScan joins
 * the old thread, raises generation and starts a thread that hands its number back with each
 * result; scanCompleted clears running and starts the rescan asked for meanwhile. open has to come
 * first, as it sets the paths that scans and jobs read. Playlist imports go through runJob to a
 * connection opened on demand, while item queries and folder changes go straight to the GUI
 * thread's own database.
 */
#include "library/service/LibraryService.h"

#include "library/database/LibraryMessages.h"
#include "library/service/ThumbnailCache.h"
#include "platform/text/Paths.h"
#include "platform/threads/StartThread.h"

#include <QDir>

namespace CorvelaneVideo {

LibraryService::LibraryService(QObject* parent) : QObject(parent)
{
    qRegisterMetaType<ScanResult>();
}

LibraryService::~LibraryService()
{
    // Joined before any member goes, since the scan thread reads stopFlag and the paths through
    // this object.
    stopScanThread();
    db.close();
}

bool LibraryService::open(const QString& folder, QString& error)
{
    dataFolder = folder;
    const QString thumbs = dataFolder + QStringLiteral("/thumbs");
    QDir().mkpath(thumbs);
    databasePath = platform::pathFromUtf8(QDir(dataFolder).filePath(QStringLiteral("library.db")).toStdString());
    std::string text;
    if (!db.open(databasePath, text)) {
        error = QString::fromStdString(text);
        return false;
    }
    // The version is written only once the flags are cleared: otherwise a failed clear would
    // leave stale flags under a current version for good.
    if (!thumbnailCacheIsCurrent(thumbs) && db.forgetThumbnails())
        writeThumbnailCacheVersion(thumbs);
    // Stale thumbnails do not fail the open: after a failed clear the version stays unwritten, so
    // the next open tries again.
    return true;
}

void LibraryService::rescan()
{
    if (running) {
        // One flag, so three requests during a scan give one further scan, started by
        // scanCompleted.
        rescanPending = true;
        return;
    }
    startScan();
}

void LibraryService::startScan()
{
    // running is already false while thumbnails are still being grabbed, so a thread may be left
    // here. It must be joined before the flag is cleared, or it would miss the stop, and before
    // scanThread is assigned, as assigning over a joinable std::thread ends the program.
    stopScanThread();
    stopFlag.store(false);
    running = true;
    foundSoFar = 0;
    ++generation;
    const std::int32_t started = generation;
    try {
        scanThread = platform::startThread([this, guard = QPointer(this), started] { scanThreadMain(guard, started); });
    } catch (const std::system_error&) {
        running = false;
    }
}

void LibraryService::stopScanThread()
{
    stopFlag.store(true);
    if (scanThread.joinable())
        scanThread.join();
}

void LibraryService::scanCompleted(ScanResult result, std::int32_t from)
{
    if (from != generation)
        return;
    // Cleared before the signals, so their receivers see isScanning() false.
    running = false;
    emit itemsChanged();
    emit scanFinished(result);
    if (rescanPending) {
        rescanPending = false;
        startScan();
    }
}

void LibraryService::scanProgressed(std::int32_t found, std::int32_t from)
{
    if (from != generation || !running)
        return;
    foundSoFar = found;
    emit scanProgress(found);
}

void LibraryService::thumbnailCompleted(QString path, std::int32_t from)
{
    // running is not tested here: thumbnails come after scanCompleted has cleared it.
    if (from == generation)
        emit thumbnailReady(path);
}

QString LibraryService::changeFailureText() const
{
    return QString::fromStdString(CorvelaneVideo::changeFailureText(databasePath));
}

bool LibraryService::addFolder(const std::filesystem::path& folder)
{
    return db.addFolder(folder);
}

std::optional<LibraryItem> LibraryService::itemByPath(const std::filesystem::path& path)
{
    return db.itemByPath(path);
}

std::vector<std::filesystem::path> LibraryService::folders()
{
    return db.folders();
}

std::vector<LibraryItem> LibraryService::queryItems(const std::string& search, int sort, int filter)
{
    return db.queryItems(search, sort, filter);
}

void LibraryService::importPlaylist(const std::filesystem::path& file, std::vector<std::string> names,
                                    bool findPlayable, QObject* context, std::function<void(PlaylistImport)> done)
{
    PlaylistImportJob job{file, std::move(names), findPlayable};
    runJob<PlaylistImport>([job = std::move(job)](LibraryDatabase& own) { return CorvelaneVideo::importPlaylist(own, job); },
                           context, std::move(done));
}

LibraryDatabase& LibraryService::jobDatabase()
{
    // Opened at the first job, and again after a failure (the file may be back); never before
    // open named the file, as an empty name would give a database of the job's own.
    if (!jobDb.isOpen() && !databasePath.empty()) {
        std::string error;
        jobDb.open(databasePath, error);
    }
    return jobDb;
}

QString LibraryService::cacheFilePathFor(const LibraryItem& item) const
{
    return dataFolder + QStringLiteral("/thumbs/") + thumbnailFileName(item);
}

QString LibraryService::thumbnailPathFor(const LibraryItem& item) const
{
    const QString poster = posterImageFor(QString::fromStdString(item.path));
    return poster.isEmpty() ? cacheFilePathFor(item) : poster;
}

}  // namespace CorvelaneVideo
