// The few Windows base types, the per-thread last-error value and the kernel-object handles that
// the platform stand-ins share. Header only. GetLastError/SetLastError work per calling thread,
// as on Windows; a handle is owned by whoever holds it until CloseHandle.
#pragma once

#include <cstdint>

namespace win {

using BYTE = std::uint8_t;
using WORD = std::uint16_t;
using DWORD = std::uint32_t;
using UINT = unsigned int;
using LONG = std::int32_t;
using BOOL = int;
using WCHAR = char16_t;  // a UTF-16 unit, as on Windows (wchar_t is 32-bit here)
using LPCWSTR = const WCHAR*;
using LPWSTR = WCHAR*;
using LPCCH = const char*;
using LPSTR = char*;
using HANDLE = void*;
using HMODULE = void*;

inline HANDLE const INVALID_HANDLE_VALUE = reinterpret_cast<HANDLE>(static_cast<std::intptr_t>(-1));
// What GetCurrentThread returns: it stands for the calling thread and owns nothing.
inline HANDLE const CURRENT_THREAD_PSEUDO_HANDLE = reinterpret_cast<HANDLE>(static_cast<std::intptr_t>(-2));

constexpr BOOL TRUE = 1;
constexpr BOOL FALSE = 0;

constexpr DWORD ERROR_SUCCESS = 0;
constexpr DWORD ERROR_FILE_NOT_FOUND = 2;
constexpr DWORD ERROR_PATH_NOT_FOUND = 3;
constexpr DWORD ERROR_ACCESS_DENIED = 5;
constexpr DWORD ERROR_INVALID_HANDLE = 6;
constexpr DWORD ERROR_NOT_ENOUGH_MEMORY = 8;
constexpr DWORD ERROR_GEN_FAILURE = 31;
constexpr DWORD ERROR_SHARING_VIOLATION = 32;
constexpr DWORD ERROR_NETNAME_DELETED = 64;
constexpr DWORD ERROR_FILE_EXISTS = 80;
constexpr DWORD ERROR_INVALID_PARAMETER = 87;
constexpr DWORD ERROR_INSUFFICIENT_BUFFER = 122;
constexpr DWORD ERROR_NEGATIVE_SEEK = 131;
constexpr DWORD ERROR_MOD_NOT_FOUND = 126;
constexpr DWORD ERROR_PROC_NOT_FOUND = 127;
constexpr DWORD ERROR_THREAD_MODE_ALREADY_BACKGROUND = 400;
constexpr DWORD ERROR_THREAD_MODE_NOT_BACKGROUND = 401;
constexpr DWORD ERROR_INVALID_FLAGS = 1004;
constexpr DWORD ERROR_NO_UNICODE_TRANSLATION = 1113;
constexpr DWORD ERROR_INVALID_TASK_NAME = 1550;
constexpr DWORD ERROR_CANT_ACCESS_FILE = 1920;

namespace detail {
inline thread_local DWORD lastError = ERROR_SUCCESS;
}

inline DWORD GetLastError() { return detail::lastError; }
inline void SetLastError(DWORD error) { detail::lastError = error; }

// What a HANDLE points at: each layer derives its own kinds (files, events) from this, so one
// CloseHandle serves them all.
struct KernelObject {
    virtual ~KernelObject() = default;
};

inline BOOL CloseHandle(HANDLE handle)
{
    if (!handle || handle == INVALID_HANDLE_VALUE) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (handle == CURRENT_THREAD_PSEUDO_HANDLE)
        return TRUE;
    delete static_cast<KernelObject*>(handle);
    return TRUE;
}

}  // namespace win
