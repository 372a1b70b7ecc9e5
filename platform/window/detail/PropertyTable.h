// The window layer's own view of its property table. The receiving end (WindowProperties.cpp)
// hands its table to the rest of the layer when it makes it, so a program that publishes no
// property, as a second start that only hands its file over, never links the receiving end and
// the widgets it needs. GUI thread.
#pragma once

#include "platform/window/WinWindow.h"

#include <vector>

namespace win::detail {

struct LocalTable {
    HANDLE (*property)(HWND window, LPCWSTR name);
    std::vector<HWND> (*windows)();
};
void setLocalTable(const LocalTable* table);

// Null, and none, before a table was handed over.
HANDLE localProperty(HWND window, LPCWSTR name);
std::vector<HWND> localWindows();

}  // namespace win::detail
