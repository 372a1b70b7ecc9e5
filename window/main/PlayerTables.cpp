/*
 * Picks a speed's decimals by testing whether its multiples are whole, within a small tolerance.
 */
#include "window/main/PlayerTables.h"

#include "i18n/Translate.h"

#include <cmath>

namespace CorvelaneVideo {

namespace {

bool nearWhole(double value) { return std::abs(value - std::round(value)) < 1e-9; }

}  // namespace

QString speedText(double speed)
{
    // 0.75 gives 3 and 1.5, so two decimals; 1.5 gives 6 and 3, so one.
    int decimals = 1;
    if (nearWhole(speed))
        decimals = 0;
    else if (nearWhole(speed * 4.0) && !nearWhole(speed * 2.0))
        decimals = 2;
    return QString::number(speed, 'f', decimals) + translateUi(QStringLiteral("×"));
}

}  // namespace CorvelaneVideo
