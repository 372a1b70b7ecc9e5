#include "library/service/ThumbnailCache.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <array>

namespace CorvelaneVideo {

namespace {

constexpr std::array<const char*, 3> ownPosterSuffixes = {"-poster.jpg", ".jpg", ".png"};
constexpr std::array<const char*, 6> folderPosterNames = {"poster.jpg", "cover.jpg", "folder.jpg",
                                                          "poster.png", "cover.png", "folder.png"};

QString versionFilePath(const QString& thumbsFolder)
{
    return thumbsFolder + QStringLiteral("/version.txt");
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
        if (QFileInfo::exists(candidate))
            return candidate;
    }
    for (const char* name : folderPosterNames) {
        const QString candidate = folder + QLatin1Char('/') + QLatin1String(name);
        if (QFileInfo::exists(candidate))
            return candidate;
    }
    return {};
}

bool thumbnailCacheIsCurrent(const QString& thumbsFolder)
{
    QFile file(versionFilePath(thumbsFolder));
    if (!file.open(QIODevice::ReadOnly))
        return false;
    return file.readAll().trimmed() == thumbnailCacheVersion;
}

bool writeThumbnailCacheVersion(const QString& thumbsFolder)
{
    QSaveFile file(versionFilePath(thumbsFolder));
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(thumbnailCacheVersion);
    return file.commit();
}

}  // namespace CorvelaneVideo
