// The process heap's calls: HeapCompact gives the pages of freed blocks back to the system. On
// Windows the heap decommits large free blocks by itself and HeapCompact coalesces the rest;
// glibc's allocator keeps the pages of blocks freed in its arenas (each decoding thread has
// one of its own, and the threshold for blocks it maps apart rises with every large block freed)
// until it is asked, so here HeapCompact asks it (malloc_trim). Any thread.
#pragma once

#include "platform/text/WinTypes.h"

#include <cstddef>

namespace win {

// The one heap of the process.
HANDLE GetProcessHeap();

// Gives the pages of the heap's free blocks back; the size of the largest free block it knows
// of (0 here: glibc does not tell). FLAGS must be 0.
std::size_t HeapCompact(HANDLE heap, DWORD flags);

}  // namespace win

namespace platform::seam {

// How many times HeapCompact has run in this process.
int heapCompactions();

}  // namespace platform::seam
