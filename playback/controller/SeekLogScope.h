// One seek-log line for one call of the controller, written when the scope ends however the call
// ends (return or exception): the label, "\tcall N ms\t" and the detail. GUI thread, as its
// controller; the destructor never throws, a line it cannot write is lost.
// Defined in PlaybackController_Diagnostics.cpp, beside the log it writes to.
#pragma once

#include "playback/controller/PlaybackController.h"

#include <string>

namespace CorvelaneVideo {

struct SeekLogScope {
    SeekLogScope(PlaybackController& controller, std::string label, std::string detail);
    ~SeekLogScope();
    SeekLogScope(const SeekLogScope&) = delete;
    SeekLogScope& operator=(const SeekLogScope&) = delete;

    PlaybackController& controller;
    std::string label;
    std::string detail;
    PlaybackController::TimePoint created;
};

}  // namespace CorvelaneVideo
