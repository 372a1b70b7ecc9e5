#include "reports/CrashTest.h"

#include <cstdlib>

namespace CorvelaneVideo {

// Kept out of line, so that the fault's address lies in this function. A plain null store is
// dropped by the optimiser; one through a pointer to volatile is kept.
[[gnu::noinline]] void raiseCrashTest()
{
    void* volatile nowhere = nullptr;
    *static_cast<volatile int*>(nowhere) = 0;
    std::abort();
}

}  // namespace CorvelaneVideo
