// The Windows code-page conversions the program calls (CP_UTF8 and the system ANSI code page,
// CP_ACP), shaped like the Windows calls, plus the readable forms Part code uses. The ANSI code
// page is a process setting: Windows-1252 unless a test selects 1251 (TestSeam.h). Any thread.
#pragma once

#include "platform/text/WinTypes.h"

#include <string>
#include <string_view>

namespace win {

using LPBOOL = BOOL*;
using LPCWCH = const WCHAR*;

constexpr UINT CP_ACP = 0;
constexpr UINT CP_UTF8 = 65001;
constexpr DWORD MB_ERR_INVALID_CHARS = 0x00000008;
constexpr DWORD WC_ERR_INVALID_CHARS = 0x00000080;

// Count -1 means a NUL-terminated input whose NUL is converted too; an output size of 0 asks for
// the size needed. Failures return 0 with GetLastError set (ERROR_INVALID_PARAMETER,
// ERROR_INVALID_FLAGS, ERROR_INSUFFICIENT_BUFFER, ERROR_NO_UNICODE_TRANSLATION).
int MultiByteToWideChar(UINT codePage, DWORD flags, LPCCH multiByte, int byteCount, LPWSTR wide,
                        int wideCount);
int WideCharToMultiByte(UINT codePage, DWORD flags, LPCWCH wide, int wideCount, LPSTR multiByte,
                        int byteCount, LPCCH defaultChar, LPBOOL usedDefaultChar);

// The system ANSI code page: 1252, or 1251 when a test chose it.
UINT GetACP();

}  // namespace win

namespace platform {

// Bytes in the system ANSI code page to UTF-16 and back; characters the code page lacks
// become "?".
std::u16string ansiToUtf16(std::string_view bytes);
std::string utf16ToAnsi(std::u16string_view text);

}  // namespace platform
