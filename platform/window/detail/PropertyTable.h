// The window layer's own view of its property table. GUI thread.
#pragma once

#include "platform/window/WinWindow.h"

#include <vector>

namespace win::detail {

HANDLE localProperty(HWND window, LPCWSTR name);
std::vector<HWND> localWindows();

}  // namespace win::detail
