// Win32 events and waits: auto-reset or manual-reset events, set from any thread, waited for by
// any thread with WaitForMultipleObjects. A handle is owned by whoever created it and freed
// with the text layer's CloseHandle once no thread waits on it or sets it any more.
#pragma once

#include "platform/audio/WinTypes.h"

namespace win {

HANDLE CreateEventW(void* attributes, BOOL manualReset, BOOL initialState, LPCWSTR name);
BOOL SetEvent(HANDLE event);
BOOL ResetEvent(HANDLE event);
// Any of the handles (waitAll false only); WAIT_OBJECT_0 + index, WAIT_TIMEOUT or WAIT_FAILED.
DWORD WaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD milliseconds);
DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds);

}  // namespace win
