// GetModuleFileNameW (declared with the other file calls in WinFiles.h) and its test seam: the
// full path of the program file in UTF-16 units, from /proc/self/exe. Any thread may call it.
#pragma once

#include "platform/files/WinFiles.h"

#include <optional>
#include <string>

namespace win {

// Test seam: the path GetModuleFileNameW reports from now on; nullopt restores the real one.
void setModuleFileNameForTest(std::optional<std::u16string> path);

}  // namespace win
