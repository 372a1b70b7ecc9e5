/*
 * Works out which adapters and monitors exist and which monitor a window is on. The adapter list
 * comes from the test configuration or from X, currentDisplays numbers its outputs with handles,
 * and displayOfWindow measures a window's centre against the result. The list is built afresh at
 * each call, so a changed configuration shows at once, and a handle means the same monitor only
 * while the order of outputs stays the same.
 */
#include "platform/gpu/detail/Displays.h"

#include "platform/gpu/detail/Seam.h"
#include "platform/gpu/detail/XDisplay.h"

#include <cstdint>
#include <limits>

namespace platform::gpu {

std::vector<seam::GpuAdapter> currentAdapters()
{
    std::vector<seam::GpuAdapter> adapters;
    // A configuration replaces the X monitors entirely, even when it lists no adapters.
    if (auto configured = configuredDisplays()) {
        adapters = std::move(*configured);
    } else {
        seam::GpuAdapter screen;
        // X monitors are reported as 8-bit with the ordinary gamma 2.2 colour space, so they never
        // count as HDR.
        for (const win::RECT& r : xMonitors())
            screen.outputs.push_back({r, 8, win::DXGI_COLOR_SPACE_RGB_FULL_G22_NONE_P709});
        adapters.push_back(screen);
    }
    // Callers rely on adapter 0 being there; an empty configuration gets a default one.
    if (adapters.empty())
        adapters.emplace_back();
    return adapters;
}

std::vector<std::vector<Display>> currentDisplays()
{
    const std::vector<seam::GpuAdapter> adapters = currentAdapters();
    std::vector<std::vector<Display>> displays;
    // Starts at 1 because a zero handle would read as no monitor. Adapters with two outputs and
    // one output get handles 1, 2 and 3.
    std::uintptr_t handle = 1;
    for (const seam::GpuAdapter& adapter : adapters) {
        std::vector<Display>& outputs = displays.emplace_back();
        for (const seam::GpuOutput& output : adapter.outputs)
            outputs.push_back({reinterpret_cast<win::HMONITOR>(handle++), output});
    }
    return displays;
}

std::optional<win::RECT> windowRect(win::HWND window)
{
    if (auto standIn = standInWindow(window))
        return standIn->desktop;
    const auto id = reinterpret_cast<std::uintptr_t>(window);
    // X ids have 32 bits. A wider handle must be refused here, as the cast below would cut it down
    // to the id of some other window.
    if (id == 0 || id > std::numeric_limits<std::uint32_t>::max())
        return std::nullopt;
    return xWindowRect(static_cast<std::uint32_t>(id));
}

namespace {

// The horizontal plus vertical steps to the closest pixel inside R, 0 when the point is inside.
// Right and bottom are exclusive: with left 0 and right 1920, x 1919 gives 0 and x 1920 gives 1.
win::LONG distanceTo(const win::RECT& r, win::LONG x, win::LONG y)
{
    const win::LONG dx = x < r.left ? r.left - x : x >= r.right ? x - r.right + 1 : 0;
    const win::LONG dy = y < r.top ? r.top - y : y >= r.bottom ? y - r.bottom + 1 : 0;
    return dx + dy;
}

}  // namespace

std::optional<Display> displayOfWindow(win::HWND window, win::DWORD flags)
{
    const std::optional<win::RECT> rect = windowRect(window);
    std::optional<Display> nearest;
    std::optional<Display> first;
    win::LONG best = std::numeric_limits<win::LONG>::max();
    for (const auto& adapter : currentDisplays()) {
        for (const Display& d : adapter) {
            if (!first)
                first = d;
            // Without a rectangle there is nothing to measure, but first has been set by now for
            // the fallbacks.
            if (!rect)
                continue;
            const win::LONG distance =
                distanceTo(d.output.desktop, (rect->left + rect->right) / 2, (rect->top + rect->bottom) / 2);
            // Strictly less, so that of two equally near displays, such as mirrored ones, the
            // earlier wins.
            if (distance < best) {
                best = distance;
                nearest = d;
            }
        }
    }
    // Distance 0 means the centre is on a display; the flags matter only when it is on none.
    if (best == 0)
        return nearest;
    switch (flags) {
    case win::MONITOR_DEFAULTTONEAREST:
        // nearest is empty when the window has no known rectangle, and then the first display
        // stands in.
        return nearest ? nearest : first;
    case win::MONITOR_DEFAULTTOPRIMARY:
        return first;
    default:
        return std::nullopt;
    }
}

}  // namespace platform::gpu

namespace win {
inline namespace gpu {

HMONITOR MonitorFromWindow(HWND window, DWORD flags)
{
    if (platform::gpu::enterCall("MonitorFromWindow").fail)
        return nullptr;
    const auto display = platform::gpu::displayOfWindow(window, flags);
    return display ? display->monitor : nullptr;
}

}  // namespace gpu
}  // namespace win
