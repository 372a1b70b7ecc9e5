// Test seam of the thread layer: whether winmm is there, failing thread starts, and counters of the calls made (atomic,
// any thread). Set before the code under test runs.
#pragma once

#include <cstdint>
#include <string>

namespace platform::seam {

enum class Winmm {
    present,           // the module and both functions are found
    moduleMissing,     // LoadLibraryW fails
    functionsMissing,  // the module loads, GetProcAddress finds neither function
};
void setWinmm(Winmm availability);

// The next COUNT thread starts through platform::startThread fail.
void failThreadStarts(unsigned count);

struct ThreadCallCounts {
    std::uint64_t mmcssJoins = 0;    // AvSetMmThreadCharacteristicsW that gave a handle
    std::uint64_t mmcssReverts = 0;  // AvRevertMmThreadCharacteristics of a valid handle
    std::string lastMmcssTask;       // the task name of the last join (UTF-8)
    std::uint64_t priorityCalls = 0; // SetThreadPriority that succeeded
    int lastPriority = 0;            // its priority argument
    std::uint64_t timeBeginPeriods = 0;
    std::uint64_t timeEndPeriods = 0;
};
ThreadCallCounts threadCallCounts();

// winmm present, thread starts succeed, counters at 0.
void resetThreadSeam();

}  // namespace platform::seam
