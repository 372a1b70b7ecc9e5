/*
 * Converts between seconds and clock texts. The formatters pass their input through boundedSeconds
 * before it becomes an integer, while parseTime works on its own and sets no upper limit.
 */
#include "ui/texts/TimeTexts.h"

#include <QStringList>

#include <algorithm>
#include <cmath>

namespace CorvelaneVideo {

namespace {

constexpr double longestTime = 359999.0;  // 99:59:59

// NaN and negatives are 0, the rest is capped; the comparisons keep NaN out of the casts.
double boundedSeconds(double seconds)
{
    if (!(seconds > 0.0))
        return 0.0;
    return std::min(seconds, longestTime);
}

QString twoDigits(long long value)
{
    return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0'));
}

}  // namespace

QString formatTime(double seconds)
{
    // Flooring keeps a second from showing before it is reached: 59.9 gives "0:59".
    const auto s = static_cast<long long>(std::floor(boundedSeconds(seconds)));
    const long long hours = s / 3600;
    const long long minutes = (s / 60) % 60;
    if (hours == 0)
        return QStringLiteral("%1:%2").arg(minutes).arg(twoDigits(s % 60));
    return QStringLiteral("%1:%2:%3").arg(hours).arg(twoDigits(minutes)).arg(twoDigits(s % 60));
}

QString formatRemaining(double duration, double position)
{
    return QStringLiteral("-") + formatTime(std::max(duration - position, 0.0));
}

QString formatTimePrecise(double seconds)
{
    // Rounding the whole value before splitting it lets the carry reach the minutes: 59.9996
    // becomes 60000 ms and "0:01:00.000".
    const long long ms = std::llround(boundedSeconds(seconds) * 1000.0);
    const long long s = ms / 1000;
    return QStringLiteral("%1:%2:%3.%4")
        .arg(s / 3600)
        .arg(twoDigits((s / 60) % 60))
        .arg(twoDigits(s % 60))
        .arg(ms % 1000, 3, 10, QLatin1Char('0'));
}

bool parseTime(const QString& text, double* seconds)
{
    QString cleaned = text.trimmed();
    cleaned.replace(QLatin1Char(','), QLatin1Char('.'));
    if (cleaned.isEmpty())
        return false;
    const QStringList parts = cleaned.split(QLatin1Char(':'), Qt::KeepEmptyParts);
    if (parts.size() > 3)
        return false;
    double value = 0.0;
    for (qsizetype i = 0; i < parts.size(); ++i) {
        bool ok = false;
        const double part = parts[i].toDouble(&ok);  // C locale, spaces and exponents allowed
        if (!ok || !std::isfinite(part) || part < 0.0)
            return false;
        if (i + 1 < parts.size() && part != std::floor(part))
            return false;
        // Each field moves the earlier ones up by a factor of 60: "1:02:03.5" goes 1, 62, 3723.5.
        // Fields above 59 are accepted, so "90:00" is 5400.
        value = value * 60.0 + part;
    }
    if (seconds)
        *seconds = value;
    return true;
}

}  // namespace CorvelaneVideo
