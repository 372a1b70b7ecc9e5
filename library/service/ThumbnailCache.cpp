#include "library/service/ThumbnailCache.h"

#include "platform/files/RegularFile.h"
#include "platform/text/Paths.h"

#include <QCryptographicHash>
#include <QFileInfo>

#include <array>
#include <cstdio>
#include <cstring>

namespace CorvelaneVideo {

namespace {

constexpr std::array<const char*, 3> ownPosterSuffixes = {"-poster.jpg", ".jpg", ".png"};
constexpr std::array<const char*, 6> folderPosterNames = {"poster.jpg", "cover.jpg", "folder.jpg",
                                                          "poster.png", "cover.png", "folder.png"};

// The version file is outside the program's control: what stands there may be anything, of any
// size. A version with white space around it fits many times over; anything longer is stale.
constexpr std::size_t versionReadBound = 64;

std::filesystem::path versionFilePath(const QString& thumbsFolder)
{
    return platform::pathFromUtf8((thumbsFolder + QStringLiteral("/version.txt")).toStdString());
}

// A regular file (links followed): a FIFO or a folder named like a poster is none, since the
// pages would open it on the GUI thread.
bool isPosterFile(const QString& candidate)
{
    return QFileInfo(candidate).isFile();
}

}  // namespace

QString thumbnailFileName(const LibraryItem& item)
{
    QCryptographicHash hash(QCryptographicHash::Md5);
    hash.addData(QByteArrayView(item.path.data(), static_cast<qsizetype>(item.path.size())));
    hash.addData(QByteArray::number(static_cast<qlonglong>(item.size)));
    hash.addData(QByteArray::number(static_cast<qlonglong>(item.mtime)));
    return QString::fromLatin1(hash.result().toHex()) + QStringLiteral(".bmp");
}

QString posterImageFor(const QString& videoPath)
{
    const QFileInfo video(videoPath);
    const QString folder = video.path();
    const QString base = folder + QLatin1Char('/') + video.completeBaseName();
    for (const char* suffix : ownPosterSuffixes) {
        const QString candidate = base + QLatin1String(suffix);
        if (isPosterFile(candidate))
            return candidate;
    }
    for (const char* name : folderPosterNames) {
        const QString candidate = folder + QLatin1Char('/') + QLatin1String(name);
        if (isPosterFile(candidate))
            return candidate;
    }
    return {};
}

bool thumbnailCacheIsCurrent(const QString& thumbsFolder)
{
    std::FILE* file = platform::openRegularFileForReading(versionFilePath(thumbsFolder));
    if (!file)
        return false;
    char bytes[versionReadBound + 1];
    const std::size_t read = std::fread(bytes, 1, sizeof bytes, file);
    std::fclose(file);
    return read <= versionReadBound &&
           QByteArray(bytes, static_cast<qsizetype>(read)).trimmed() == thumbnailCacheVersion;
}

bool writeThumbnailCacheVersion(const QString& thumbsFolder)
{
    return platform::replaceFile(versionFilePath(thumbsFolder), thumbnailCacheVersion,
                                 std::strlen(thumbnailCacheVersion));
}

}  // namespace CorvelaneVideo
