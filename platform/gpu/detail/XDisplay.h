// The X server behind native windows, reached over the layer's own xcb connection: the screen's
// monitors, where a window lies, and putting pixels into a window. Opened on first use; GUI
// thread (the connection is guarded by a mutex all the same).
#pragma once

#include "platform/gpu/WinDisplay.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace platform::gpu {

// The monitors of the X screen, or none without an X display.
std::vector<win::RECT> xMonitors();

// The desktop rectangle of X window WINDOW, if it exists.
std::optional<win::RECT> xWindowRect(std::uint32_t window);

// Pixels (B, G, R, A rows top first, tightly packed) put into one X window.
class XWindowTarget {
public:
    // Null without an X display or when WINDOW does not exist.
    static std::unique_ptr<XWindowTarget> open(std::uint32_t window);
    ~XWindowTarget();
    XWindowTarget(const XWindowTarget&) = delete;
    XWindowTarget& operator=(const XWindowTarget&) = delete;

    // Memory of WIDTH x HEIGHT pixels to fill, then put().
    std::uint8_t* frame(int width, int height);
    void put();

private:
    XWindowTarget() = default;
    void releaseShared();

    std::uint32_t window_ = 0;
    std::uint32_t gc_ = 0;
    std::uint8_t depth_ = 24;
    int width_ = 0;
    int height_ = 0;
    std::vector<std::uint8_t> plain_;
    std::uint32_t segment_ = 0;  // xcb_shm_seg_t, 0 without shared memory
    int shmId_ = -1;
    std::uint8_t* shared_ = nullptr;
};

}  // namespace platform::gpu
