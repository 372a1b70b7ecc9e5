// The display configuration DXGI reports: adapters with their outputs, each output one monitor,
// from the test seam's configuration or else the X screen. Monitor handles number the outputs
// across adapters from 1. GUI thread.
#pragma once

#include "platform/gpu/Dxgi.h"
#include "platform/gpu/TestSeam.h"

#include <optional>
#include <vector>

namespace platform::gpu {

struct Display {
    win::HMONITOR monitor;
    seam::GpuOutput output;
};

// The adapters, configured or the machine's; there is always at least one.
std::vector<seam::GpuAdapter> currentAdapters();

// Outputs per adapter; there is always at least one adapter.
std::vector<std::vector<Display>> currentDisplays();

// The display of the window's centre; otherwise by FLAGS (MONITOR_DEFAULTTO...) the nearest one,
// the first, or none.
std::optional<Display> displayOfWindow(win::HWND window, win::DWORD flags);

// Where a window lies on the desktop: a stand-in window's rectangle or an X window's.
std::optional<win::RECT> windowRect(win::HWND window);

}  // namespace platform::gpu
