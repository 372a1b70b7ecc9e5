// The library's centre on the GUI thread: the data folder's library files, the GUI thread's
// LibraryDatabase and one background thread that scans the watched folders and then grabs
// missing thumbnails. Every member and signal belongs to the GUI thread; the scan thread uses
// only its own database, the paths set by open and the stop flag, and reports back through the
// GUI hand-over, guarded by a pointer made when the scan starts, with its generation (older
// generations are dropped).
// Work of the GUI thread that reads files or the whole library (playlist imports, the window's
// previous and next files) runs on a job thread of the service's own (SerialJobs), one job after
// another, through a library connection that thread alone uses; each result goes back through the
// same hand-over, guarded by the context the job was asked for.
//   LibraryService.cpp             opening, forwarders, images, scan start and completions, jobs
//   LibraryService_ScanThread.cpp  the scan thread's two phases
#pragma once

#include "handover/GuiHandOver.h"
#include "library/database/LibraryDatabase.h"
#include "library/playlists/PlaylistImport.h"
#include "library/scan/ScanResult.h"
#include "library/service/SerialJobs.h"

#include <QMetaType>
#include <QObject>
#include <QPointer>
#include <QString>

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <thread>
#include <vector>

namespace CorvelaneVideo {

class LibraryService : public QObject {
    Q_OBJECT

public:
    explicit LibraryService(QObject* parent = nullptr);
    ~LibraryService() override;

    // Opens "library.db" in DATAFOLDER and readies "thumbs"; false with ERROR set.
    bool open(const QString& dataFolder, QString& error);
    void rescan();

    bool addFolder(const std::filesystem::path& folder);
    std::optional<LibraryItem> itemByPath(const std::filesystem::path& path);
    std::vector<std::filesystem::path> folders();
    std::vector<LibraryItem> queryItems(const std::string& search, int sort, int filter);

    LibraryDatabase& database() { return db; }

    // Runs WORK on the job thread after the jobs asked for before it, with the job thread's
    // library connection (not open when the library cannot be opened); DONE gets WORK's result on
    // the GUI thread unless CONTEXT is gone by then.
    template <typename Result>
    void runJob(std::function<Result(LibraryDatabase& db)> work, QObject* context,
                std::function<void(Result)> done);

    // Reads the playlist FILE and makes a playlist of its entries under the first of NAMES not
    // taken (PlaylistImportJob), as a job; DONE gets the result.
    void importPlaylist(const std::filesystem::path& file, std::vector<std::string> names, bool findPlayable,
                        QObject* context, std::function<void(PlaylistImport)> done);
    bool isScanning() const { return running; }
    // The videos the running scan has found so far (0 before its first report and when idle).
    std::int32_t videosFoundSoFar() const { return running ? foundSoFar : 0; }
    // Open on a write-protected library file: it is shown, never written, and not scanned.
    bool isReadOnly() const { return db.isReadOnly(); }
    // What a change the user asked for says when the library refused it (in English).
    QString changeFailureText() const;

    // The poster beside the video, else the item's file in the thumbnail cache (whether or not
    // it exists yet). Any thread.
    QString thumbnailPathFor(const LibraryItem& item) const;

signals:
    void scanFinished(CorvelaneVideo::ScanResult result);
    void thumbnailReady(QString path);
    void itemsChanged();
    // The running scan's count of videos found went up (at most once a second).
    void scanProgress(std::int32_t found);

private:
    void startScan();
    void stopScanThread();
    void scanThreadMain(QPointer<LibraryService> guard, std::int32_t generation);
    void grabMissingThumbnails(LibraryDatabase& own, const QPointer<LibraryService>& guard, std::int32_t generation);
    void scanCompleted(ScanResult result, std::int32_t generation);
    void scanProgressed(std::int32_t found, std::int32_t generation);
    void thumbnailCompleted(QString path, std::int32_t generation);
    QString cacheFilePathFor(const LibraryItem& item) const;
    // The job thread's connection. Job thread only.
    LibraryDatabase& jobDatabase();

    LibraryDatabase db;
    QString dataFolder;
    std::filesystem::path databasePath;
    std::thread scanThread;
    std::atomic<bool> stopFlag{false};
    bool running = false;
    bool rescanPending = false;
    std::int32_t foundSoFar = 0;
    std::int32_t generation = 0;
    // The job thread's own; closed after the thread is joined.
    LibraryDatabase jobDb;
    // Last, so that it goes first: its jobs end before the rest of the service does.
    SerialJobs jobs;
};

template <typename Result>
void LibraryService::runJob(std::function<Result(LibraryDatabase& db)> work, QObject* context,
                            std::function<void(Result)> done)
{
    jobs.run([this, work = std::move(work), guard = QPointer<QObject>(context), done = std::move(done)]() mutable {
        Result result = work(jobDatabase());
        postToGuiFor(std::move(guard), [done = std::move(done), result = std::move(result)](QObject*) mutable {
            done(std::move(result));
        });
    });
}

}  // namespace CorvelaneVideo

Q_DECLARE_METATYPE(CorvelaneVideo::ScanResult)
