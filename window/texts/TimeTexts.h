// Time texts of the control bar and the messages. Pure; any thread.
#pragma once

#include <QString>

namespace CorvelaneVideo {

// "m:ss", or "h:mm:ss" from an hour on.
QString formatTime(double seconds);

}  // namespace CorvelaneVideo
