// Short texts made of what probing learned about a file. Pure functions; any thread may call
// them (the analyzer and the contact sheet run on workers).
#pragma once

#include <QString>

namespace CorvelaneVideo {

// X in fixed notation with DECIMALS decimals (C locale), trailing zeros and a trailing point cut:
// 48.0 with 2 gives "48", 23.976 with 2 gives "23.98".
QString trimmedNumber(double x, int decimals);

}  // namespace CorvelaneVideo
