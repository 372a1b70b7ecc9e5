#include "platform/gpu/detail/XDisplay.h"

#include <xcb/randr.h>
#include <xcb/shm.h>
#include <xcb/xcb.h>

#include <sys/ipc.h>
#include <sys/shm.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace platform::gpu {

namespace {

struct XServer {
    std::mutex mutex;
    xcb_connection_t* connection = nullptr;
    xcb_screen_t* screen = nullptr;
    bool shm = false;
};

// Null without a reachable X display.
XServer* xServer()
{
    static XServer server;
    static std::once_flag once;
    std::call_once(once, [] {
        const char* display = std::getenv("DISPLAY");
        if (!display || !*display)
            return;
        int screenNumber = 0;
        xcb_connection_t* c = xcb_connect(nullptr, &screenNumber);
        if (!c || xcb_connection_has_error(c)) {
            if (c)
                xcb_disconnect(c);
            return;
        }
        xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c));
        for (int i = 0; i < screenNumber && it.rem; ++i)
            xcb_screen_next(&it);
        server.connection = c;
        server.screen = it.data;
        xcb_shm_query_version_reply_t* shm = xcb_shm_query_version_reply(c, xcb_shm_query_version(c), nullptr);
        server.shm = shm != nullptr;
        std::free(shm);
    });
    return server.connection ? &server : nullptr;
}

}  // namespace

std::vector<win::RECT> xMonitors()
{
    XServer* x = xServer();
    if (!x)
        return {};
    std::lock_guard lock(x->mutex);
    std::vector<win::RECT> monitors;
    xcb_randr_get_monitors_reply_t* reply = xcb_randr_get_monitors_reply(
        x->connection, xcb_randr_get_monitors(x->connection, x->screen->root, 1), nullptr);
    if (reply) {
        for (auto it = xcb_randr_get_monitors_monitors_iterator(reply); it.rem; xcb_randr_monitor_info_next(&it)) {
            const xcb_randr_monitor_info_t* m = it.data;
            monitors.push_back({m->x, m->y, m->x + m->width, m->y + m->height});
        }
        std::free(reply);
    }
    if (monitors.empty())
        monitors.push_back({0, 0, x->screen->width_in_pixels, x->screen->height_in_pixels});
    return monitors;
}

std::optional<win::RECT> xWindowRect(std::uint32_t window)
{
    XServer* x = xServer();
    if (!x)
        return std::nullopt;
    std::lock_guard lock(x->mutex);
    xcb_get_geometry_reply_t* geometry =
        xcb_get_geometry_reply(x->connection, xcb_get_geometry(x->connection, window), nullptr);
    if (!geometry)
        return std::nullopt;
    xcb_translate_coordinates_reply_t* origin = xcb_translate_coordinates_reply(
        x->connection, xcb_translate_coordinates(x->connection, window, x->screen->root, 0, 0), nullptr);
    win::RECT rect{0, 0, geometry->width, geometry->height};
    if (origin) {
        rect = {origin->dst_x, origin->dst_y, origin->dst_x + geometry->width, origin->dst_y + geometry->height};
        std::free(origin);
    }
    std::free(geometry);
    return rect;
}

std::unique_ptr<XWindowTarget> XWindowTarget::open(std::uint32_t window)
{
    XServer* x = xServer();
    if (!x)
        return nullptr;
    std::lock_guard lock(x->mutex);
    xcb_get_geometry_reply_t* geometry =
        xcb_get_geometry_reply(x->connection, xcb_get_geometry(x->connection, window), nullptr);
    if (!geometry)
        return nullptr;
    std::unique_ptr<XWindowTarget> target(new XWindowTarget);
    target->window_ = window;
    target->depth_ = geometry->depth;
    std::free(geometry);
    target->gc_ = xcb_generate_id(x->connection);
    xcb_create_gc(x->connection, target->gc_, window, 0, nullptr);
    // A swap chain's window keeps showing its last present, where an X window loses what was put
    // into it whenever it is mapped or exposed; the server then fills it with its background,
    // which is black as the presenter's first and every cleared present are.
    const std::uint32_t black = x->screen->black_pixel;
    xcb_change_window_attributes(x->connection, window, XCB_CW_BACK_PIXEL, &black);
    xcb_flush(x->connection);
    return target;
}

XWindowTarget::~XWindowTarget()
{
    XServer* x = xServer();
    if (!x)
        return;
    releaseShared();
    std::lock_guard lock(x->mutex);
    xcb_free_gc(x->connection, gc_);
    xcb_flush(x->connection);
}

void XWindowTarget::releaseShared()
{
    if (!shared_)
        return;
    XServer* x = xServer();
    {
        std::lock_guard lock(x->mutex);
        xcb_shm_detach(x->connection, segment_);
        xcb_flush(x->connection);
    }
    shmdt(shared_);
    shared_ = nullptr;
    segment_ = 0;
}

std::uint8_t* XWindowTarget::frame(int width, int height)
{
    XServer* x = xServer();
    const std::size_t bytes = static_cast<std::size_t>(width) * height * 4;
    if (width == width_ && height == height_)
        return shared_ ? shared_ : plain_.data();
    releaseShared();
    width_ = width;
    height_ = height;
    if (x->shm) {
        shmId_ = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
        if (shmId_ >= 0) {
            void* memory = shmat(shmId_, nullptr, 0);
            // Marked for removal at once: it goes when both sides have detached.
            shmctl(shmId_, IPC_RMID, nullptr);
            if (memory != reinterpret_cast<void*>(-1)) {
                std::lock_guard lock(x->mutex);
                segment_ = xcb_generate_id(x->connection);
                xcb_void_cookie_t cookie = xcb_shm_attach_checked(x->connection, segment_, shmId_, 0);
                if (xcb_generic_error_t* error = xcb_request_check(x->connection, cookie)) {
                    std::free(error);
                    shmdt(memory);
                    segment_ = 0;
                } else {
                    shared_ = static_cast<std::uint8_t*>(memory);
                    plain_.clear();
                    return shared_;
                }
            }
        }
    }
    plain_.resize(bytes);
    return plain_.data();
}

void XWindowTarget::put()
{
    XServer* x = xServer();
    if (width_ < 1 || height_ < 1)
        return;
    std::lock_guard lock(x->mutex);
    if (shared_) {
        xcb_shm_put_image(x->connection, window_, gc_, width_, height_, 0, 0, width_, height_, 0, 0, depth_,
                          XCB_IMAGE_FORMAT_Z_PIXMAP, 0, segment_, 0);
        // Waiting for the server keeps the next frame from overwriting memory it still reads.
        std::free(xcb_get_input_focus_reply(x->connection, xcb_get_input_focus(x->connection), nullptr));
        return;
    }
    const std::size_t row = static_cast<std::size_t>(width_) * 4;
    const std::size_t maxRequest = std::size_t{xcb_get_maximum_request_length(x->connection)} * 4;
    const int rowsPerRequest = std::max<int>(1, static_cast<int>((maxRequest - 64) / row));
    for (int y = 0; y < height_; y += rowsPerRequest) {
        const int rows = std::min(rowsPerRequest, height_ - y);
        xcb_put_image(x->connection, XCB_IMAGE_FORMAT_Z_PIXMAP, window_, gc_, width_, rows, 0, y, 0, depth_,
                      static_cast<std::uint32_t>(row * rows), plain_.data() + row * y);
    }
    xcb_flush(x->connection);
}

}  // namespace platform::gpu
