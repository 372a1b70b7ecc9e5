/*
 * Chooses where snapshots and contact sheets go and gives each a name not yet in use. The folder
 * comes from the system or the test override and is created on request; the base name and time
 * stamp are made apart and then joined. Both kinds of name share one search for a free number,
 * which reserves nothing itself: the caller must add the result to its set.
 */
#include "window/main/PictureNames.h"

#include "i18n/Translate.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <algorithm>
#include <cmath>
#include <functional>

namespace CorvelaneVideo {

namespace {

std::optional<QString>& locationOverride()
{
    static std::optional<QString> location;
    return location;
}

QString picturesLocation()
{
    // An override that is set but empty still counts, and leads picturesFolder to the home folder.
    if (locationOverride())
        return *locationOverride();
    return QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
}

QString twoDigits(qint64 value) { return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0')); }

// FIRST unless a file or a running job has it, else NUMBERED(2), NUMBERED(3) … the first free.
QString firstFreeName(const QString& first, const std::function<QString(int)>& numbered, const QSet<QString>& reserved)
{
    // Both tests are needed: the set covers names whose file is not written yet, the disk covers
    // finished ones.
    auto taken = [&](const QString& name) { return reserved.contains(name) || QFileInfo::exists(name); };
    if (!taken(first))
        return first;
    int counter = 2;
    while (taken(numbered(counter)))
        ++counter;
    return numbered(counter);
}

}  // namespace

QString picturesFolder()
{
    QString location = picturesLocation();
    if (location.isEmpty())
        location = QDir::homePath();
    const QString folder = location + translateUi(QStringLiteral("/Corvelane Video"));
    QDir().mkpath(folder);
    return folder;
}

void overridePicturesLocation(std::optional<QString> location) { locationOverride() = std::move(location); }

QString pictureBaseName(const QString& videoPath)
{
    // Only the last extension goes: "film.part1.mkv" gives "film.part1".
    QString name = QFileInfo(videoPath).completeBaseName();
    const QString forbidden = translateUi(QStringLiteral("\\/:*?\"<>|"));
    for (QChar& c : name)
        if (forbidden.contains(c))
            c = QLatin1Char('_');
    return name;
}

QString snapshotTimeStamp(double seconds)
{
    // Past a million hours a stamp means nothing; the bound keeps the cast defined.
    constexpr double kLongest = 3.6e9;
    // NaN fails the comparison and gives 0, and infinity is cut to the bound before the cast.
    const qint64 whole = seconds > 0.0 ? static_cast<qint64>(std::min(std::floor(seconds), kLongest)) : 0;
    // 3725.9 s becomes 3725 and reads 01-02-05.
    return translateUi(QStringLiteral("%1-%2-%3"))
        .arg(twoDigits(whole / 3600), twoDigits(whole / 60 % 60), twoDigits(whole % 60));
}

QString snapshotFileName(const QString& folder, const QString& baseName, const QString& stamp,
                         const QSet<QString>& reserved)
{
    // One arg call fills all places at once, so a "%1" inside a video's name stays as it is.
    return firstFreeName(
        translateUi(QStringLiteral("%1/%2 %3.png")).arg(folder, baseName, stamp),
        [&](int n) {
            return translateUi(QStringLiteral("%1/%2 %3 (%4).png")).arg(folder, baseName, stamp, QString::number(n));
        },
        reserved);
}

QString contactSheetFileName(const QString& folder, const QString& baseName, const QSet<QString>& reserved)
{
    return firstFreeName(
        translateUi(QStringLiteral("%1/%2 contact sheet.png")).arg(folder, baseName),
        [&](int n) {
            return translateUi(QStringLiteral("%1/%2 contact sheet (%3).png")).arg(folder, baseName, QString::number(n));
        },
        reserved);
}

}  // namespace CorvelaneVideo
