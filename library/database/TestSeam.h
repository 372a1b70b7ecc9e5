// Test seam of the library database: what the tests arrange before a LibraryDatabase opens
// (guarded by a mutex, so any thread may open meanwhile). Never used by the program.
#pragma once

#include <sqlite3.h>

#include <functional>

namespace CorvelaneVideo::seam {

// Called with every connection right after it opened (OPENED true: to install a trace) and right
// before it closes (false); empty ends that.
void observeConnections(std::function<void(sqlite3* connection, bool opened)> observer);

// The busy timeout in milliseconds (normally 3000).
void setBusyTimeout(int milliseconds);

// No observer, 3000 ms.
void resetLibrarySeam();

}  // namespace CorvelaneVideo::seam
