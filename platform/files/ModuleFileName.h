// Stand-in for GetModuleFileNameW: the full path of the program file in UTF-16 units. Backed by
// /proc/self/exe; tests may replace the path in-process. Any thread may call it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace win {

using HMODULE = void*;

// Copies the program's path (null module: this program) into BUFFER with a terminating zero and
// returns its length. When it does not fit, the path is cut to SIZE - 1 units and SIZE is returned;
// 0 on failure.
std::uint32_t GetModuleFileNameW(HMODULE module, char16_t* buffer, std::uint32_t size);

// Test seam: the path GetModuleFileNameW reports from now on; nullopt restores the real one.
void setModuleFileNameForTest(std::optional<std::u16string> path);

}  // namespace win
