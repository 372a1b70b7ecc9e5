// The Windows file calls the program makes, over the POSIX file interface. A handle belongs to
// one thread at a time (its owner); the calls set GetLastError on failure. Paths are UTF-16.
#pragma once

#include "platform/text/WinTypes.h"

#include <cstdint>
#include <cstdio>

namespace win {

struct LARGE_INTEGER {
    std::int64_t QuadPart = 0;
};
using PLARGE_INTEGER = LARGE_INTEGER*;
using LPDWORD = DWORD*;

constexpr DWORD GENERIC_READ = 0x80000000;
constexpr DWORD GENERIC_WRITE = 0x40000000;
constexpr DWORD FILE_SHARE_READ = 0x1;
constexpr DWORD FILE_SHARE_WRITE = 0x2;
constexpr DWORD FILE_SHARE_DELETE = 0x4;
constexpr DWORD CREATE_NEW = 1;
constexpr DWORD CREATE_ALWAYS = 2;
constexpr DWORD OPEN_EXISTING = 3;
constexpr DWORD OPEN_ALWAYS = 4;
constexpr DWORD TRUNCATE_EXISTING = 5;
constexpr DWORD FILE_ATTRIBUTE_NORMAL = 0x80;
// A link at the name is not followed. Here a link cannot be opened as itself, so the open fails
// (ERROR_CANT_ACCESS_FILE).
constexpr DWORD FILE_FLAG_OPEN_REPARSE_POINT = 0x00200000;
constexpr DWORD FILE_BEGIN = 0;
constexpr DWORD FILE_CURRENT = 1;
constexpr DWORD FILE_END = 2;

constexpr DWORD FILE_TYPE_UNKNOWN = 0;
constexpr DWORD FILE_TYPE_DISK = 1;
constexpr DWORD FILE_TYPE_CHAR = 2;
constexpr DWORD FILE_TYPE_PIPE = 3;

constexpr UINT DRIVE_UNKNOWN = 0;
constexpr UINT DRIVE_NO_ROOT_DIR = 1;
constexpr UINT DRIVE_REMOVABLE = 2;
constexpr UINT DRIVE_FIXED = 3;
constexpr UINT DRIVE_REMOTE = 4;
constexpr UINT DRIVE_CDROM = 5;
constexpr UINT DRIVE_RAMDISK = 6;

// Directories are refused (ERROR_ACCESS_DENIED), as without FILE_FLAG_BACKUP_SEMANTICS. Share
// modes are accepted and have no effect: POSIX files are never locked against others.
HANDLE CreateFileW(LPCWSTR fileName, DWORD desiredAccess, DWORD shareMode, void* securityAttributes,
                   DWORD creationDisposition, DWORD flagsAndAttributes, HANDLE templateFile);

// Synchronous only (OVERLAPPED must be null). Reading at the end succeeds with 0 bytes.
BOOL ReadFile(HANDLE file, void* buffer, DWORD bytesToRead, LPDWORD bytesRead, void* overlapped);

BOOL SetFilePointerEx(HANDLE file, LARGE_INTEGER distance, PLARGE_INTEGER newPosition,
                      DWORD moveMethod);
BOOL GetFileSizeEx(HANDLE file, PLARGE_INTEGER size);

// FILE_TYPE_DISK for a regular file only; devices (block devices too) are FILE_TYPE_CHAR, FIFOs
// and sockets FILE_TYPE_PIPE.
DWORD GetFileType(HANDLE file);

// Mode as for fopen ("rb", "wb", ...); directories are refused.
FILE* _wfopen(LPCWSTR fileName, LPCWSTR mode);

// ROOT is "X:\" (drive letters exist only when a test declares them) or, in this system's own
// form, any absolute path, judged by the mount that holds it: remote for network file systems,
// a RAM disk for tmpfs, a CD for iso9660 and UDF, removable where the disk says so, else fixed.
// Null means the current folder.
UINT GetDriveTypeW(LPCWSTR rootPathName);

// MODULE must be null (the program itself). Truncates to SIZE units, NUL included, returning SIZE
// with ERROR_INSUFFICIENT_BUFFER, as Windows does.
DWORD GetModuleFileNameW(HMODULE module, LPWSTR fileName, DWORD size);

}  // namespace win
