// The Windows calls that describe the machine in a problem report: the system version, the
// processor, the installed memory and the user name, over uname, CPUID, sysinfo, sysconf and the
// password database. Any thread; the calls only read the machine (and the test seam).
#pragma once

#include "platform/text/WinModules.h"
#include "platform/text/WinTypes.h"

#include <cstdint>
#include <ctime>

namespace win {

using ULONG = std::uint32_t;
using DWORDLONG = std::uint64_t;
using NTSTATUS = std::int32_t;
using LPDWORD = DWORD*;

constexpr NTSTATUS STATUS_SUCCESS = 0;

struct RTL_OSVERSIONINFOW {
    ULONG dwOSVersionInfoSize;
    ULONG dwMajorVersion;
    ULONG dwMinorVersion;
    ULONG dwBuildNumber;
    ULONG dwPlatformId;
    WCHAR szCSDVersion[128];
};
static_assert(sizeof(RTL_OSVERSIONINFOW) == 276);

using RtlGetVersionFunction = NTSTATUS (*)(RTL_OSVERSIONINFOW*);

// Only "ntdll.dll" is known; its one export (through GetProcAddress) is "RtlGetVersion", which
// reads the kernel's release numbers (major.minor.patch) as the version and build.
HMODULE GetModuleHandleW(LPCWSTR moduleName);

struct MEMORYSTATUSEX {
    DWORD dwLength;
    DWORD dwMemoryLoad;
    DWORDLONG ullTotalPhys;
    DWORDLONG ullAvailPhys;
    DWORDLONG ullTotalPageFile;
    DWORDLONG ullAvailPageFile;
    DWORDLONG ullTotalVirtual;
    DWORDLONG ullAvailVirtual;
    DWORDLONG ullAvailExtendedVirtual;
};
static_assert(sizeof(MEMORYSTATUSEX) == 64);

// Fails (ERROR_INVALID_PARAMETER) unless dwLength is 64.
BOOL GlobalMemoryStatusEx(MEMORYSTATUSEX* status);

struct SYSTEM_INFO {
    WORD wProcessorArchitecture;
    WORD wReserved;
    DWORD dwPageSize;
    void* lpMinimumApplicationAddress;
    void* lpMaximumApplicationAddress;
    std::uintptr_t dwActiveProcessorMask;
    DWORD dwNumberOfProcessors;
    DWORD dwProcessorType;
    DWORD dwAllocationGranularity;
    WORD wProcessorLevel;
    WORD wProcessorRevision;
};

void GetNativeSystemInfo(SYSTEM_INFO* info);

// The CPUID instruction: EAX, EBX, ECX, EDX of LEAF and SUBLEAF into INFO.
void __cpuidex(int info[4], int leaf, int subleaf);

// SIZE holds the buffer's capacity in UTF-16 units; on success the count written, the zero
// included; ERROR_INSUFFICIENT_BUFFER (with the count needed) when it does not fit. The name is
// looked up once per process.
BOOL GetUserNameW(LPWSTR buffer, LPDWORD size);

}  // namespace win

namespace platform {

// The C library's local time now (or the test seam's).
std::tm localTimeNow();

}  // namespace platform
