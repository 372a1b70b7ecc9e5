// The time texts the whole program shows and reads: positions, remaining times, precise
// times for editing. Pure functions without state; any thread may call them.
#pragma once

#include <QString>

namespace CorvelaneVideo {

// "m:ss" under one hour, else "h:mm:ss"; seconds truncated, negatives and NaN as 0, at most
// 99:59:59.
QString formatTime(double seconds);

// "-" and formatTime of what is left; a position past the end gives "-0:00".
QString formatRemaining(double duration, double position);

// "h:mm:ss.mmm", always with hours; milliseconds rounded half away from zero.
QString formatTimePrecise(double seconds);

// Reads "s", "m:s" or "h:m:s" (decimal point or comma in the last field). SECONDS is written only
// on success.
bool parseTime(const QString& text, double* seconds);

}  // namespace CorvelaneVideo
