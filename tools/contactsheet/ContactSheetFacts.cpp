/*
 * Builds one line of facts about a video by collecting the known ones in a fixed order and joining
 * them with a separator. Values that are zero or empty are left out, so no gap appears between
 * separators; the codec is added without such a test.
 */
#include "tools/contactsheet/ContactSheetFacts.h"

#include "i18n/Translate.h"
#include "ui/texts/TimeTexts.h"

#include <QStringList>

#include <cmath>

namespace CorvelaneVideo {

namespace {

QString sizeText(std::int64_t bytes)
{
    constexpr double gib = 1024.0 * 1024.0 * 1024.0;
    // One byte less than this limit is shown as 1024.0 MB, because the unit is chosen before
    // rounding.
    if (bytes >= static_cast<std::int64_t>(gib))
        return QString::number(bytes / gib, 'f', 1) + translateUi(QStringLiteral(" GB"));
    return QString::number(bytes / (1024.0 * 1024.0), 'f', 1) + translateUi(QStringLiteral(" MB"));
}

QString rateText(double fps)
{
    // 25.004 counts as whole and prints as 25, while 23.976 is 0.024 away from 24 and keeps three
    // decimals.
    const bool whole = std::fabs(fps - std::round(fps)) < 0.01;
    return QString::number(fps, 'f', whole ? 0 : 3) + translateUi(QStringLiteral(" fps"));
}

}  // namespace

QString contactSheetFacts(const MediaInfo& info, const StreamInfo& video, double duration)
{
    QStringList parts;
    if (info.fileSize > 0)
        parts << sizeText(info.fileSize);
    if (duration > 0.0)
        parts << formatTime(duration);
    if (video.width > 0)
        parts << translateUi(QStringLiteral("%1×%2")).arg(video.width).arg(video.height);
    parts << QString::fromStdString(video.codec).toUpper();
    if (video.frameRate > 0.0)
        parts << rateText(video.frameRate);
    if (!video.hdrKind.empty())
        parts << QString::fromStdString(video.hdrKind);
    return parts.join(translateUi(QStringLiteral("  ·  ")));
}

}  // namespace CorvelaneVideo
