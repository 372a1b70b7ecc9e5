// The library database's seam state as LibraryDatabase::open reads it.
#pragma once

#include <sqlite3.h>

namespace CorvelaneVideo::detail {

int libraryBusyTimeout();
void announceConnection(sqlite3* connection, bool opened);

}  // namespace CorvelaneVideo::detail
