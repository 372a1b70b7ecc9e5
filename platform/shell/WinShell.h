// The Windows shell's file operation that deletes to the Recycle Bin. Any thread; a call works
// on the caller's thread and returns when done. On this system the Recycle Bin is the desktop's
// trash (QFile::moveToTrash); where the trash takes nothing, the file is deleted for good only
// when its drive is not fixed, since the user of a fixed drive was told the file can be restored.
#pragma once

#include "platform/text/WinTypes.h"

namespace win {

struct HWND__;
using HWND = HWND__*;
using FILEOP_FLAGS = WORD;
using PCZZWSTR = const WCHAR*;  // NUL-terminated paths, the list ended by an empty one

constexpr UINT FO_DELETE = 0x0003;

constexpr FILEOP_FLAGS FOF_SILENT = 0x0004;
constexpr FILEOP_FLAGS FOF_NOCONFIRMATION = 0x0010;
constexpr FILEOP_FLAGS FOF_ALLOWUNDO = 0x0040;
constexpr FILEOP_FLAGS FOF_NOERRORUI = 0x0400;

struct SHFILEOPSTRUCTW {
    HWND hwnd = nullptr;
    UINT wFunc = 0;
    PCZZWSTR pFrom = nullptr;
    PCZZWSTR pTo = nullptr;
    FILEOP_FLAGS fFlags = 0;
    BOOL fAnyOperationsAborted = FALSE;
    void* hNameMappings = nullptr;
    LPCWSTR lpszProgressTitle = nullptr;
};
using LPSHFILEOPSTRUCTW = SHFILEOPSTRUCTW*;

// FO_DELETE only: every path of pFrom, a file or a folder with what it holds; FOF_ALLOWUNDO
// asks for the Recycle Bin. 0 when every path is gone, else the error of the first that is not
// (the rest are left alone). There is no interface to cancel, so fAnyOperationsAborted stays
// FALSE.
int SHFileOperationW(LPSHFILEOPSTRUCTW operation);

}  // namespace win
