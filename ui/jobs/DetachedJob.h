// Background jobs of the window side: a detached thread whose results come back to the GUI
// thread through the hand-over (postToGui, postToGuiFor). startDetachedJob runs on the GUI
// thread; a result for a window or dialog goes through postToGuiFor with a QPointer made there.
#pragma once

#include "handover/GuiHandOver.h"

#include <functional>

namespace CorvelaneVideo {

// Starts WORK on a detached thread through the platform; false when no thread could be started
// (the job did not run).
bool startDetachedJob(std::function<void()> work);

}  // namespace CorvelaneVideo
