/*
 * Formats a number with fixed decimals, then cuts zeros only behind a point, so 100 with 0
 * decimals stays 100.
 */
#include "ui/texts/MediaTexts.h"

namespace CorvelaneVideo {

QString trimmedNumber(double x, int decimals)
{
    QString text = QString::number(x, 'f', decimals);  // QString::number ignores the locale
    if (text.contains(QLatin1Char('.'))) {
        while (text.endsWith(QLatin1Char('0')))
            text.chop(1);
        if (text.endsWith(QLatin1Char('.')))
            text.chop(1);
    }
    return text;
}

}  // namespace CorvelaneVideo
