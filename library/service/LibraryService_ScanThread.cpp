// The scan thread: phase 1 scans every watched folder and reports the sums; phase 2 grabs a
// thumbnail for every item that has none. Runs on the scan thread; touches only its own
// database, the paths set by open and the stop flag, and posts results through the hand-over.
#include "library/service/LibraryService.h"

#include "handover/GuiHandOver.h"
#include "library/scan/FolderScan.h"
#include "library/scan/ScanProgress.h"
#include "library/service/Thumbnail.h"
#include "library/service/ThumbnailCache.h"
#include "platform/text/Paths.h"
#include "platform/threads/WinThreads.h"

#include "platform/files/RegularFile.h"

#include <QBuffer>
#include <QImage>

namespace CorvelaneVideo {

namespace {

constexpr int thumbnailWidth = 320;
constexpr int thumbnailHeight = 180;

// Written beside its place and renamed over it, so that a page never loads half a picture and a
// link at the cache name (the data folder is outside the program's control) is replaced, never
// written through.
bool saveThumbnail(const QImage& image, const QString& path)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    if (!buffer.open(QIODevice::WriteOnly) || !image.save(&buffer, "BMP"))
        return false;
    return platform::replaceFile(platform::pathFromUtf8(path.toStdString()), bytes.constData(),
                                 static_cast<std::size_t>(bytes.size()));
}

}  // namespace

void LibraryService::scanThreadMain(QPointer<LibraryService> guard, std::int32_t scanGeneration)
{
    win::SetThreadPriority(win::GetCurrentThread(), win::THREAD_MODE_BACKGROUND_BEGIN);
    platform::setCurrentThreadName("library scan");
    LibraryDatabase own;
    std::string error;
    ScanResult sums;
    // A write-protected library takes no scan: nothing it found could be stored.
    const bool writable = own.open(databasePath, error) && !own.isReadOnly();
    if (writable) {
        ScanProgress progress([guard, scanGeneration](std::int32_t found) {
            postToGuiFor(guard, [found, scanGeneration](LibraryService* service) {
                service->scanProgressed(found, scanGeneration);
            });
        });
        for (const std::filesystem::path& folder : own.folders()) {
            if (stopFlag.load())
                break;
            sums += scanFolder(own, folder, &stopFlag,
                               [&](const ScanResult& soFar) { progress.update(sums.found() + soFar.found()); });
        }
    }
    postToGuiFor(guard,
                 [sums, scanGeneration](LibraryService* service) { service->scanCompleted(sums, scanGeneration); });
    if (writable && own.open(databasePath, error))
        grabMissingThumbnails(own, guard, scanGeneration);
    own.close();
}

void LibraryService::grabMissingThumbnails(LibraryDatabase& own, const QPointer<LibraryService>& guard,
                                           std::int32_t scanGeneration)
{
    for (const LibraryItem& item : own.queryItems({}, 0, 0)) {
        if (stopFlag.load())
            return;
        if (item.has_thumb)
            continue;
        QImage image;
        const std::filesystem::path video = platform::pathFromUtf8(item.path);
        if (!grabThumbnail(video, item.duration, thumbnailWidth, thumbnailHeight, image, &stopFlag))
            continue;
        if (!saveThumbnail(image, cacheFilePathFor(item)))
            continue;
        own.setHasThumb(video, true);
        const QString path = QString::fromStdString(item.path);
        postToGuiFor(guard, [path, scanGeneration](LibraryService* service) {
            service->thumbnailCompleted(path, scanGeneration);
        });
    }
}

}  // namespace CorvelaneVideo
