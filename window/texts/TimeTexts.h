// Time texts of the control bar and the messages. Pure; any thread.
#pragma once

#include <QString>

namespace CorvelaneVideo {

// "m:ss", or "h:mm:ss" from an hour on.
QString formatTime(double seconds);
// "-" and the time left, never below 0.
QString formatRemaining(double duration, double position);

}  // namespace CorvelaneVideo
