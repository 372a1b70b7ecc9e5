// The facts line of the contact sheet's header: size, duration, picture size, codec, rate and
// HDR kind. Pure function; any thread (translateUi and formatTime are thread-safe).
#pragma once

#include "media/probe/MediaInfo.h"

#include <QString>

namespace CorvelaneVideo {

QString contactSheetFacts(const MediaInfo& info, const StreamInfo& video, double duration);

}  // namespace CorvelaneVideo
