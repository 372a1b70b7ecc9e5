/*
 * Hands out one address as the process's heap handle and accepts only that handle with zero flags;
 * other arguments neither trim the allocator nor count.
 */
#include "platform/sysinfo/ProcessHeap.h"

#include <atomic>

#include <malloc.h>

namespace {

std::atomic<int> compactions{0};
int processHeap = 0;

}  // namespace

namespace win {

HANDLE GetProcessHeap()
{
    return &processHeap;
}

std::size_t HeapCompact(HANDLE heap, DWORD flags)
{
    if (heap != GetProcessHeap() || flags != 0)
        return 0;
    malloc_trim(0);
    compactions.fetch_add(1);
    return 0;
}

}  // namespace win

namespace platform::seam {

int heapCompactions()
{
    return compactions.load();
}

}  // namespace platform::seam
