// GetProcAddress for every stand-in module of the platform layers. A layer that hands out a
// module handle (LoadLibraryW, GetModuleHandleW) registers how to look up that module's exports;
// GetProcAddress asks the module's own lookup. Any thread (the table is guarded by a mutex).
#pragma once

#include "platform/text/WinTypes.h"

namespace win {

using FARPROC = void (*)();

// Null with ERROR_PROC_NOT_FOUND when the module has no such export, ERROR_INVALID_HANDLE when
// no layer registered the module.
FARPROC GetProcAddress(HMODULE module, const char* procName);

}  // namespace win

namespace platform::detail {

// LOOKUP gives an export of MODULE by name, or null; registering a module again replaces it.
using ExportLookup = win::FARPROC (*)(win::HMODULE module, const char* procName);
void registerModuleExports(win::HMODULE module, ExportLookup lookup);

}  // namespace platform::detail
