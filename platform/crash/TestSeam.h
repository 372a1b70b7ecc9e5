// Test seam of the crash layer: faults inside the handler, and a record of SetErrorMode. Set
// before the crash; any thread.
#pragma once

#include "platform/text/WinTypes.h"

namespace platform::seam {

enum class CrashFault {
    none,
    inDumpWriter,  // MiniDumpWriteDump faults once it has written the whole dump
    afterFilter,   // the handler faults after the filter has returned
};
void setCrashFault(CrashFault fault);

struct ErrorModeRecord {
    unsigned calls = 0;
    win::UINT lastMode = 0;
};
ErrorModeRecord errorModeRecord();

// No fault, the error mode record cleared.
void resetCrashSeam();

}  // namespace platform::seam
