// Test seam of the text layer: which ANSI code page the process pretends to have.
// Set it before the code under test runs; it is read atomically by any thread.
#pragma once

#include "platform/text/WinTypes.h"

namespace platform::seam {

// 1252 (the default) or 1251; any other value is ignored.
void setAnsiCodePage(win::UINT codePage);

}  // namespace platform::seam
