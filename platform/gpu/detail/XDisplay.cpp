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
#include <set>

namespace platform::gpu {

namespace {

struct XServer {
    std::mutex mutex;
    xcb_connection_t* connection = nullptr;
    xcb_screen_t* screen = nullptr;
    bool shm = false;
    std::uint8_t shmCompletion = 0;  // the event code of a finished shared-memory put
    // Segments whose put the server has not reported finished; every target's completions
    // arrive on the one connection.
    std::set<std::uint32_t> busySegments;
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
        const xcb_query_extension_reply_t* extension = xcb_get_extension_data(c, &xcb_shm_id);
        server.shm = shm != nullptr && extension && extension->present;
        if (server.shm)
            server.shmCompletion = static_cast<std::uint8_t>(extension->first_event + XCB_SHM_COMPLETION);
        std::free(shm);
    });
    return server.connection ? &server : nullptr;
}

// Takes every event the server sent so far: completions free their segments; the rest (errors
// of puts into windows already gone) are dropped. With the server's mutex held.
void takeEvents(XServer& x)
{
    while (xcb_generic_event_t* event = xcb_poll_for_event(x.connection)) {
        if ((event->response_type & 0x7f) == x.shmCompletion)
            x.busySegments.erase(reinterpret_cast<xcb_shm_completion_event_t*>(event)->shmseg);
        std::free(event);
    }
}

// Returns once the server is done with SEGMENT. A round trip settles it when no completion has
// come yet: the server answers in request order, so by its reply the put has been carried out,
// and a put it refused (its window gone) sends no completion at all. With the mutex held.
void awaitSegment(XServer& x, std::uint32_t segment)
{
    takeEvents(x);
    if (!x.busySegments.count(segment))
        return;
    std::free(xcb_get_input_focus_reply(x.connection, xcb_get_input_focus(x.connection), nullptr));
    takeEvents(x);
    x.busySegments.erase(segment);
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
    XServer* x = xServer();
    for (Segment& segment : segments_) {
        if (!segment.memory)
            continue;
        {
            std::lock_guard lock(x->mutex);
            // The server reads the memory only while it carries out a put; the detach waits its
            // turn behind them, and the memory itself lasts until both sides have let go.
            xcb_shm_detach(x->connection, segment.id);
            xcb_flush(x->connection);
            x->busySegments.erase(segment.id);
        }
        shmdt(segment.memory);
        segment = Segment{};
    }
}

bool XWindowTarget::makeSegment(Segment& segment, std::size_t bytes)
{
    XServer* x = xServer();
    const int shmId = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
    if (shmId < 0)
        return false;
    void* memory = shmat(shmId, nullptr, 0);
    // Marked for removal at once: it goes when both sides have detached.
    shmctl(shmId, IPC_RMID, nullptr);
    if (memory == reinterpret_cast<void*>(-1))
        return false;
    std::lock_guard lock(x->mutex);
    const std::uint32_t id = xcb_generate_id(x->connection);
    xcb_void_cookie_t cookie = xcb_shm_attach_checked(x->connection, id, static_cast<std::uint32_t>(shmId), 0);
    if (xcb_generic_error_t* error = xcb_request_check(x->connection, cookie)) {
        std::free(error);
        shmdt(memory);
        return false;
    }
    segment = {id, static_cast<std::uint8_t*>(memory)};
    return true;
}

std::uint8_t* XWindowTarget::frame(int width, int height)
{
    XServer* x = xServer();
    const std::size_t bytes = static_cast<std::size_t>(width) * height * 4;
    if (width != width_ || height != height_) {
        releaseShared();
        width_ = width;
        height_ = height;
        current_ = 0;
        if (x->shm && makeSegment(segments_[0], bytes) && !makeSegment(segments_[1], bytes))
            releaseShared();
        if (segments_[0].memory)
            plain_.clear();
        else
            plain_.resize(bytes);
    }
    Segment& segment = segments_[current_];
    if (!segment.memory)
        return plain_.data();
    std::lock_guard lock(x->mutex);
    awaitSegment(*x, segment.id);
    return segment.memory;
}

void XWindowTarget::put()
{
    XServer* x = xServer();
    if (width_ < 1 || height_ < 1)
        return;
    std::lock_guard lock(x->mutex);
    if (Segment& segment = segments_[current_]; segment.memory) {
        // Asks for a completion event: the segment is filled again only after it.
        xcb_shm_put_image(x->connection, window_, gc_, width_, height_, 0, 0, width_, height_, 0, 0, depth_,
                          XCB_IMAGE_FORMAT_Z_PIXMAP, 1, segment.id, 0);
        xcb_flush(x->connection);
        x->busySegments.insert(segment.id);
        current_ = 1 - current_;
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
