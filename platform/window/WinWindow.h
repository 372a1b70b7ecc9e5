// The window side of the Windows interface the start-up and the main window call: the named
// mutex of the single-instance rule, window properties, the top-level window enumeration, the
// WM_COPYDATA hand-off between two processes, the title-bar colours and foreground rights.
// GUI thread only (the mutex calls also before the application object exists). A window handle
// is the native widget's id (winId); the one running instance a second process finds is a
// stand-in handle that only SendMessageTimeoutW and GetPropW understand.
#pragma once

#include "platform/gpu/WinDisplay.h"
#include "platform/text/WinTypes.h"

#include <cstdint>

namespace win {

using WPARAM = std::uintptr_t;
using LPARAM = std::intptr_t;
using LRESULT = std::intptr_t;
using ULONG_PTR = std::uintptr_t;
using DWORD_PTR = std::uintptr_t;
using PVOID = void*;
using COLORREF = DWORD;
using WNDENUMPROC = BOOL (*)(HWND, LPARAM);

constexpr DWORD ERROR_ALREADY_EXISTS = 183;
constexpr DWORD ERROR_TIMEOUT = 1460;

constexpr UINT WM_COPYDATA = 0x004A;
constexpr UINT SMTO_ABORTIFHUNG = 0x0002;
constexpr DWORD ASFW_ANY = 0xFFFFFFFF;

constexpr DWORD DWMWA_USE_IMMERSIVE_DARK_MODE = 20;
constexpr DWORD DWMWA_BORDER_COLOR = 34;
constexpr DWORD DWMWA_CAPTION_COLOR = 35;
constexpr DWORD DWMWA_TEXT_COLOR = 36;

struct COPYDATASTRUCT {
    ULONG_PTR dwData = 0;
    DWORD cbData = 0;
    PVOID lpData = nullptr;
};

// What nativeEvent receives for the event type "windows_generic_MSG".
struct MSG {
    HWND hwnd = nullptr;
    UINT message = 0;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
};

// Not owned, never closed: the handle lives until the process ends. Null when the lock folder
// cannot be made; valid with ERROR_ALREADY_EXISTS when another process holds the name.
HANDLE CreateMutexW(void* securityAttributes, BOOL initialOwner, LPCWSTR name);

// The property table. Publishing a window's first property makes it reachable from other
// processes of the same user and desktop; removing its last property withdraws it.
BOOL SetPropW(HWND window, LPCWSTR name, HANDLE value);
HANDLE GetPropW(HWND window, LPCWSTR name);
HANDLE RemovePropW(HWND window, LPCWSTR name);

BOOL EnumWindows(WNDENUMPROC callback, LPARAM parameter);

// Only WM_COPYDATA with a COPYDATASTRUCT in lParam crosses processes. Returns 0 with
// ERROR_TIMEOUT past the deadline (a hung receiver) or when the receiver is gone.
LRESULT SendMessageTimeoutW(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT flags,
                            UINT timeoutMs, DWORD_PTR* result);

BOOL AllowSetForegroundWindow(DWORD processId);
LONG DwmSetWindowAttribute(HWND window, DWORD attribute, const void* value, DWORD size);

// Only the topmost band is kept: INSERTAFTER is HWND_TOPMOST or HWND_NOTOPMOST; the position
// and size are left alone (the no-size, no-move and no-activate flags are expected).
inline const HWND HWND_TOPMOST = reinterpret_cast<HWND>(static_cast<std::intptr_t>(-1));
inline const HWND HWND_NOTOPMOST = reinterpret_cast<HWND>(static_cast<std::intptr_t>(-2));
constexpr UINT SWP_NOSIZE = 0x0001;
constexpr UINT SWP_NOMOVE = 0x0002;
constexpr UINT SWP_NOACTIVATE = 0x0010;
BOOL SetWindowPos(HWND window, HWND insertAfter, int x, int y, int cx, int cy, UINT flags);

}  // namespace win
