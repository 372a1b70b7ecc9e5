// Where the seek log and the stutter and stall checks attach. The seek log writes nothing until
// its path is set; the checks have nothing to do yet.
#include "playback/controller/PlaybackController.h"

namespace CorvelaneVideo {

void PlaybackController::appendSeekLog(const std::string&) {}

void PlaybackController::reportFirstPicture()
{
    seekWaitsForPicture = false;
}

void PlaybackController::checkStutter() {}

void PlaybackController::checkStall(double) {}

}  // namespace CorvelaneVideo
