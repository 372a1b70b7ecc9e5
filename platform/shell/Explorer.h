// The Windows file manager, started on a file or folder. GUI thread. This system has no
// "explorer.exe" of its own: the start fails unless one is found on PATH, and the caller falls
// back to the desktop's handler for folders.
#pragma once

#include <QStringList>

namespace platform {

// Starts "explorer.exe" detached with ARGUMENTS and no working folder; false when it cannot
// start.
bool startExplorer(const QStringList& arguments);

}  // namespace platform
