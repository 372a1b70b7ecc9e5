// What tests set in-process for the window layer: the session the names are made from, a
// scale for the hand-off deadline, and the log of calls that have no Linux effect. Set by the
// test's main thread while no window is published; the log is read on the GUI thread.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace win::windowseam {

// Empty: the display's name (DISPLAY, else WAYLAND_DISPLAY, else "console").
void setSessionName(const std::string& name);
std::string sessionName();

// The folder of the lock file and the local socket: $XDG_RUNTIME_DIR/corvelane-video, or
// /tmp/corvelane-video-UID without a runtime folder.
std::string runtimeFolder();

// The local socket's path for a property name in this session: in the runtime folder, or in
// /tmp/corvelane-video-UID when that path would be too long for a local socket.
std::string channelPath(const std::u16string& name);
// How every channel file of this session begins.
std::string channelPrefix();

// Milliseconds of a SendMessageTimeoutW deadline are multiplied by this (1 = real).
void setDeadlineScale(double scale);

// "DwmSetWindowAttribute 35 0x14110F", "AllowSetForegroundWindow", "SetPropW", "RemovePropW".
std::vector<std::string> callLog();
void clearCallLog();

}  // namespace win::windowseam
