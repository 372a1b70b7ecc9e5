// The names the window layer builds from the session, and the call log. Any thread; the seams
// are set before the layer is used.
#pragma once

#include <string>

namespace win::detail {

void logCall(const std::string& line);
// Makes the runtime folder (0700); false when it cannot be made or is not this user's alone.
bool ensureRuntimeFolder();
// The same for the folder of the channel sockets.
bool ensureChannelFolder();
std::string lockPath(const std::u16string& name);
double deadlineScale();

}  // namespace win::detail
