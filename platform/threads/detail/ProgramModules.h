// The program's own modules behind LoadLibraryW: shared objects beside the executable. Any thread.
#pragma once

#include "platform/text/WinTypes.h"

namespace platform::detail {

win::HMODULE loadProgramModule(win::LPCWSTR fileName);
bool isProgramModule(win::HMODULE module);

}  // namespace platform::detail
