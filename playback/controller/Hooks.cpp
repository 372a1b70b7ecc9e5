// Where the seek log, the stutter and stall checks and the subtitle loaders attach. The seek
// log writes nothing until its path is set; the checks and the loaders have nothing to do yet.
#include "playback/controller/PlaybackController.h"

namespace CorvelaneVideo {

void PlaybackController::appendSeekLog(const std::string&) {}

void PlaybackController::reportFirstPicture()
{
    seekWaitsForPicture = false;
}

void PlaybackController::checkStutter() {}

void PlaybackController::checkStall(double) {}

void PlaybackController::cancelSubtitleLoads() {}

}  // namespace CorvelaneVideo
