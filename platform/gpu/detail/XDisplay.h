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

// Pixels (B, G, R, A rows top first, tightly packed) put into one X window. With shared memory
// two segments take turns: a put returns at once, and the server's completion of a segment's
// put is awaited only when that segment is to be filled again, a frame later, by which time the
// server has long finished with it.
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
    struct Segment {
        std::uint32_t id = 0;  // xcb_shm_seg_t, 0 when none could be made
        std::uint8_t* memory = nullptr;
    };

    XWindowTarget() = default;
    void releaseShared();
    bool makeSegment(Segment& segment, std::size_t bytes);

    std::uint32_t window_ = 0;
    std::uint32_t gc_ = 0;
    std::uint8_t depth_ = 24;
    int width_ = 0;
    int height_ = 0;
    std::vector<std::uint8_t> plain_;
    Segment segments_[2];
    int current_ = 0;  // the segment frame() hands out and put() shows
};

}  // namespace platform::gpu
