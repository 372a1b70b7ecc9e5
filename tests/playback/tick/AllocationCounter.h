// Counts the heap allocations one thread makes while it has counting switched on: this
// executable replaces malloc, calloc, realloc and the aligned forms for the whole process (C++
// new and Qt's containers both end there). Each thread counts only its own; read on that thread.
#pragma once

namespace CorvelaneTest {

void countAllocations(bool on);
long allocationsCounted();

}  // namespace CorvelaneTest
