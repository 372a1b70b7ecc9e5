/*
 * Cuts seconds to whole ones and splits them into clock fields; the remaining time goes through
 * the same path.
 */
#include "window/texts/TimeTexts.h"

#include <algorithm>
#include <cmath>

namespace CorvelaneVideo {

QString formatTime(double seconds)
{
    // NaN, infinity and negatives show as 0:00; the cap, 359999, is 99:59:59.
    const long long total =
        std::isfinite(seconds) && seconds > 0 ? std::min(static_cast<long long>(seconds), 359999LL) : 0;
    const long long hours = total / 3600;
    const int minutes = static_cast<int>((total / 60) % 60);
    const int secs = static_cast<int>(total % 60);
    if (hours > 0)
        return QStringLiteral("%1:%2:%3").arg(hours).arg(minutes, 2, 10, QLatin1Char('0')).arg(secs, 2, 10, QLatin1Char('0'));
    return QStringLiteral("%1:%2").arg(minutes).arg(secs, 2, 10, QLatin1Char('0'));
}

QString formatRemaining(double duration, double position)
{
    // A position past the duration gives "-0:00", and so does a NaN duration.
    return QStringLiteral("-") + formatTime(std::max(duration - position, 0.0));
}

}  // namespace CorvelaneVideo
