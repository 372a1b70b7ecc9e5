// Windows and monitors as the picture layer sees them: a window handle is the X window id of a
// native widget (or a stand-in window of the test seam), a monitor handle names one display of
// the current display configuration. GUI thread.
#pragma once

#include "platform/gpu/WinCom.h"

namespace win {
inline namespace gpu {

struct HWND__;
using HWND = HWND__*;
struct HMONITOR__;
using HMONITOR = HMONITOR__*;

struct RECT {
    LONG left;
    LONG top;
    LONG right;
    LONG bottom;
};

constexpr DWORD MONITOR_DEFAULTTONULL = 0;
constexpr DWORD MONITOR_DEFAULTTOPRIMARY = 1;
constexpr DWORD MONITOR_DEFAULTTONEAREST = 2;

// The monitor that holds the window's centre; otherwise by FLAGS the nearest one, the first, or
// none.
HMONITOR MonitorFromWindow(HWND window, DWORD flags);

}  // namespace gpu
}  // namespace win
