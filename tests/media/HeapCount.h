// The bytes this test program holds through operator new: the media tests replace the global
// operator new and delete to count them. Any thread; the counts are atomics.
#pragma once

#include <cstdint>

namespace CorvelaneTest {

std::int64_t heapBytesInUse();

// The most bytes held at once since the last reset, which starts from what is held now.
std::int64_t heapPeakBytes();
void resetHeapPeak();

}  // namespace CorvelaneTest
