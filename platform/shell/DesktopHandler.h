// The desktop's default handler, as the Windows shell opens a folder with it. Called on the GUI
// thread; FAILED runs later on a watcher thread of the layer's own, never on the caller's
// thread, so the caller hands it on to its own thread and guards what it touches.
#pragma once

#include <QUrl>

#include <functional>

namespace platform {

// Hands URL to the desktop's default handler; false when none could be started. A handler that
// started may still fail (no program takes a folder): the layer waits for it without blocking
// the caller and calls FAILED when it ends with a failure. Where the handler cannot be watched,
// only its start is known.
bool openWithDesktopHandler(const QUrl& url, std::function<void()> failed);

}  // namespace platform
