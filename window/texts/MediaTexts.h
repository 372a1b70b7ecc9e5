// Number texts of the media descriptions. Pure; any thread.
#pragma once

#include <QString>

namespace CorvelaneVideo {

// Fixed notation with DECIMALS places (point as separator), trailing zeros and point cut.
QString trimmedNumber(double value, int decimals);

}  // namespace CorvelaneVideo
