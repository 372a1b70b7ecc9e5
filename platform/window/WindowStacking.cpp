// SetWindowPos for the topmost band. On X11 the window manager keeps the stacking, so the window
// asks it through EWMH: the _NET_WM_STATE_ABOVE client message to the root window, and the
// window's own _NET_WM_STATE property, which a manager reads when the window is mapped later and
// which stands as written where no manager runs. Other platforms (offscreen) only log the call.
#include "platform/window/WinWindow.h"
#include "platform/window/detail/Session.h"

#include <QGuiApplication>

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace win {

namespace {

xcb_atom_t atom(xcb_connection_t* connection, const char* name)
{
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr);
    const xcb_atom_t value = reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
    std::free(reply);
    return value;
}

xcb_window_t rootOf(xcb_connection_t* connection, xcb_window_t window)
{
    xcb_get_geometry_reply_t* geometry = xcb_get_geometry_reply(connection, xcb_get_geometry(connection, window), nullptr);
    const xcb_window_t root = geometry ? geometry->root : xcb_window_t{XCB_WINDOW_NONE};
    std::free(geometry);
    return root;
}

std::vector<xcb_atom_t> stateOf(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t state)
{
    std::vector<xcb_atom_t> atoms;
    xcb_get_property_reply_t* reply = xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, window, state, XCB_ATOM_ATOM, 0, 64), nullptr);
    if (reply && reply->format == 32) {
        const auto* values = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply));
        atoms.assign(values, values + xcb_get_property_value_length(reply) / 4);
    }
    std::free(reply);
    return atoms;
}

void keepAbove(xcb_connection_t* connection, xcb_window_t window, bool above)
{
    const xcb_window_t root = rootOf(connection, window);
    if (root == XCB_WINDOW_NONE)
        return;  // not a window of this display
    const xcb_atom_t state = atom(connection, "_NET_WM_STATE");
    const xcb_atom_t aboveAtom = atom(connection, "_NET_WM_STATE_ABOVE");
    if (state == XCB_ATOM_NONE || aboveAtom == XCB_ATOM_NONE)
        return;

    std::vector<xcb_atom_t> atoms = stateOf(connection, window, state);
    atoms.erase(std::remove(atoms.begin(), atoms.end(), aboveAtom), atoms.end());
    if (above)
        atoms.push_back(aboveAtom);
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, state, XCB_ATOM_ATOM, 32,
                        static_cast<std::uint32_t>(atoms.size()), atoms.data());

    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = window;
    message.type = state;
    message.data.data32[0] = above ? 1 : 0;  // _NET_WM_STATE_ADD or _NET_WM_STATE_REMOVE
    message.data.data32[1] = aboveAtom;
    message.data.data32[3] = 1;  // a normal application
    xcb_send_event(connection, 0, root, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&message));
    xcb_flush(connection);
}

}  // namespace

BOOL SetWindowPos(HWND window, HWND insertAfter, int, int, int, int, UINT flags)
{
    const bool above = insertAfter == HWND_TOPMOST;
    char text[64];
    std::snprintf(text, sizeof text, "SetWindowPos %s 0x%04X", above ? "topmost" : "notopmost", flags);
    detail::logCall(text);
    // Only on the xcb platform is a native window id an X window.
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (x11 && x11->connection())
        keepAbove(x11->connection(), static_cast<xcb_window_t>(reinterpret_cast<std::uintptr_t>(window)), above);
    return TRUE;
}

}  // namespace win
