/*
 * Replaces the global operator new and delete in their plain, array, sized and nothrow forms. They
 * end in allocate() and release(), which keep the bytes in use and their peak in two atomics. A
 * test notes the bytes in use, resets the peak, runs its code and subtracts the first figure from
 * the new peak.
 */
#include "tests/media/HeapCount.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

// Each block carries its size in front, so that unsized deletes count it back. Sixteen bytes
// keep the default new alignment that malloc gives.
constexpr std::size_t kHeader = 16;

std::atomic<std::int64_t> gInUse{0};
std::atomic<std::int64_t> gPeak{0};

void* allocate(std::size_t size)
{
    // A request for zero bytes still asks malloc for 16, so success gives a non-null pointer.
    void* block = std::malloc(size + kHeader);
    if (!block)
        return nullptr;
    *static_cast<std::size_t*>(block) = size;
    const std::int64_t now = gInUse.fetch_add(static_cast<std::int64_t>(size)) + static_cast<std::int64_t>(size);
    std::int64_t peak = gPeak.load();
    // A failed exchange loads the current peak. With now at 500 and the peak raised meanwhile from
    // 300 to 600, the loop ends without lowering it.
    while (now > peak && !gPeak.compare_exchange_weak(peak, now)) {
    }
    return static_cast<char*>(block) + kHeader;
}

void release(void* pointer) noexcept
{
    if (!pointer)
        return;
    void* block = static_cast<char*>(pointer) - kHeader;
    // The size has to be read before the block is freed.
    gInUse.fetch_sub(static_cast<std::int64_t>(*static_cast<std::size_t*>(block)));
    std::free(block);
}

}  // namespace

void* operator new(std::size_t size)
{
    if (void* pointer = allocate(size))
        return pointer;
    throw std::bad_alloc();
}

void* operator new[](std::size_t size)
{
    return operator new(size);
}

void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    return allocate(size);
}

void* operator new[](std::size_t size, const std::nothrow_t&) noexcept
{
    return allocate(size);
}

void operator delete(void* pointer) noexcept
{
    release(pointer);
}

void operator delete[](void* pointer) noexcept
{
    release(pointer);
}

void operator delete(void* pointer, std::size_t) noexcept
{
    release(pointer);
}

void operator delete[](void* pointer, std::size_t) noexcept
{
    release(pointer);
}

void operator delete(void* pointer, const std::nothrow_t&) noexcept
{
    release(pointer);
}

void operator delete[](void* pointer, const std::nothrow_t&) noexcept
{
    release(pointer);
}

namespace CorvelaneTest {

std::int64_t heapBytesInUse()
{
    return gInUse.load();
}

std::int64_t heapPeakBytes()
{
    return gPeak.load();
}

void resetHeapPeak()
{
    gPeak.store(gInUse.load());
}

}  // namespace CorvelaneTest
