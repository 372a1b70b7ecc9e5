// errno values as the Windows error codes the file calls report.
#pragma once

#include "platform/text/WinTypes.h"

namespace platform::detail {

win::DWORD windowsErrorFor(int posixError);

// Sets GetLastError from errno.
void setLastErrorFromErrno();

}  // namespace platform::detail
