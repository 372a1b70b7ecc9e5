/*
 * Rounds to fixed places first, then shortens the resulting text.
 */
#include "window/texts/MediaTexts.h"

namespace CorvelaneVideo {

QString trimmedNumber(double value, int decimals)
{
    QString text = QString::number(value, 'f', decimals);
    // Without this check, 100 at zero decimals would shrink to 1.
    if (text.contains(QLatin1Char('.'))) {
        while (text.endsWith(QLatin1Char('0')))
            text.chop(1);
        if (text.endsWith(QLatin1Char('.')))
            text.chop(1);
    }
    return text;
}

}  // namespace CorvelaneVideo
