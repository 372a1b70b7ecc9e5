/*
 * Answers Windows-style questions about the machine from Linux sources, with facts set by a test
 * taking precedence where they exist. Those facts sit in one mutex-guarded Seam: readers take a
 * whole copy through facts(), and setSystemFacts replaces the whole set. The system version takes
 * two steps, since GetModuleHandleW registers ntdllExport for its handle and a lookup of
 * "RtlGetVersion" through that then yields rtlGetVersion. The calls that report failure set the
 * last error before they return.
 */
#include "platform/sysinfo/SystemInfo.h"

#include "platform/sysinfo/TestSeam.h"
#include "platform/text/Unicode.h"

#include <cpuid.h>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <pwd.h>
#include <algorithm>
#include <string>
#include <sys/sysinfo.h>
#include <sys/utsname.h>
#include <unistd.h>
#include <vector>

namespace platform {

namespace {

struct Seam {
    std::mutex mutex;
    seam::SystemFacts facts;
};

Seam& seamState()
{
    static Seam s;
    return s;
}

// Returns a copy made under the lock, so callers use it without holding the mutex. Two calls in a
// row may see different facts if a test sets them in between.
seam::SystemFacts facts()
{
    std::lock_guard lock(seamState().mutex);
    return seamState().facts;
}

// Stands for ntdll's module handle; only its identity matters.
char ntdllModule;

win::NTSTATUS rtlGetVersion(win::RTL_OSVERSIONINFOW* info)
{
    unsigned numbers[3] = {0, 0, 0};
    if (auto fake = facts().windowsVersion) {
        for (int i = 0; i < 3; ++i)
            numbers[i] = (*fake)[i];
    } else if (utsname name{}; ::uname(&name) == 0) {
        // A release such as "6.8.0-45-generic" gives 6, 8 and 0. Numbers that are not found keep
        // the zeros set above, as do all three when uname fails.
        std::sscanf(name.release, "%u.%u.%u", &numbers[0], &numbers[1], &numbers[2]);
    }
    info->dwMajorVersion = numbers[0];
    info->dwMinorVersion = numbers[1];
    info->dwBuildNumber = numbers[2];
    info->dwPlatformId = 2;
    return win::STATUS_SUCCESS;
}

win::FARPROC ntdllExport(win::HMODULE, const char* procName)
{
    if (std::strcmp(procName, "RtlGetVersion") != 0 || facts().rtlGetVersionMissing)
        return nullptr;
    // The caller must cast this back to RtlGetVersionFunction before calling it.
    return reinterpret_cast<win::FARPROC>(&rtlGetVersion);
}

// The login name of the effective user, looked up once: the password database may sit on a
// directory server, and the report masks ask for it at every keystroke.
std::u16string machineUserName()
{
    static const std::u16string name = [] {
        std::vector<char> buffer(16384);
        passwd entry{};
        passwd* found = nullptr;
        // The entry's strings lie in buffer, so the name is converted before the lambda returns. A
        // failed lookup is kept as an empty name and not tried again.
        if (::getpwuid_r(::geteuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found ||
            !found->pw_name)
            return std::u16string();
        return utf8ToUtf16(found->pw_name);
    }();
    return name;
}

}  // namespace

std::tm localTimeNow()
{
    if (auto fake = facts().localTime)
        return *fake;
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return local;
}

namespace seam {

void setSystemFacts(const SystemFacts& facts)
{
    std::lock_guard lock(seamState().mutex);
    seamState().facts = facts;
}

void resetSystemFacts()
{
    setSystemFacts({});
}

std::map<std::uint32_t, std::array<std::uint32_t, 4>> brandLeaves(const std::string& brand)
{
    char bytes[48] = {};
    std::memcpy(bytes, brand.data(), std::min<std::size_t>(brand.size(), 48));
    std::map<std::uint32_t, std::array<std::uint32_t, 4>> leaves;
    // Leaf 0x80000000 reports the highest extended leaf, here the last of the three that carry the
    // brand.
    leaves[0x80000000u] = {0x80000004u, 0, 0, 0};
    for (std::uint32_t leaf = 0; leaf < 3; ++leaf) {
        std::array<std::uint32_t, 4> regs{};
        // Each leaf takes 16 bytes in EAX, EBX, ECX, EDX order: a 20-byte brand fills 0x80000002,
        // puts four bytes in 0x80000003 and leaves the rest zero.
        std::memcpy(regs.data(), bytes + 16 * leaf, 16);
        leaves[0x80000002u + leaf] = regs;
    }
    return leaves;
}

}  // namespace seam

}  // namespace platform

namespace win {

HMODULE GetModuleHandleW(LPCWSTR moduleName)
{
    // The null test comes first because the conversion reads the name up to its zero. The
    // comparison is exact, letter case included.
    if (!moduleName || platform::facts().ntdllMissing ||
        platform::utf16ToUtf8(moduleName) != "ntdll.dll") {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return nullptr;
    }
    platform::detail::registerModuleExports(&platform::ntdllModule, platform::ntdllExport);
    return &platform::ntdllModule;
}

BOOL GlobalMemoryStatusEx(MEMORYSTATUSEX* status)
{
    if (!status || status->dwLength != sizeof(MEMORYSTATUSEX)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // One copy serves both tests below, so they cannot mix two sets of facts.
    const platform::seam::SystemFacts f = platform::facts();
    if (f.memoryStatusFails) {
        SetLastError(ERROR_GEN_FAILURE);
        return FALSE;
    }
    if (f.totalMemory) {
        status->ullTotalPhys = *f.totalMemory;
        status->ullAvailPhys = *f.totalMemory / 2;
        return TRUE;
    }
    struct sysinfo info {};
    if (::sysinfo(&info) != 0) {
        SetLastError(ERROR_GEN_FAILURE);
        return FALSE;
    }
    // sysinfo counts memory in blocks of mem_unit bytes; a unit of 0 is taken as 1.
    const DWORDLONG unit = info.mem_unit ? info.mem_unit : 1;
    status->ullTotalPhys = DWORDLONG(info.totalram) * unit;
    status->ullAvailPhys = DWORDLONG(info.freeram) * unit;
    status->ullTotalPageFile = DWORDLONG(info.totalram + info.totalswap) * unit;
    status->ullAvailPageFile = DWORDLONG(info.freeram + info.freeswap) * unit;
    // The share in use, in percent: 250 free of 1000 gives 100 - 25 = 75. A total of 0 gives 0
    // instead of a division by zero.
    status->dwMemoryLoad =
        info.totalram ? DWORD(100 - (100 * DWORDLONG(info.freeram)) / DWORDLONG(info.totalram)) : 0;
    return TRUE;
}

void GetNativeSystemInfo(SYSTEM_INFO* info)
{
    *info = {};
    info->wProcessorArchitecture = 9;  // x64
    info->dwPageSize = static_cast<DWORD>(::sysconf(_SC_PAGESIZE));
    info->dwAllocationGranularity = 65536;
    // sysconf gives -1 on failure, which becomes one processor below.
    const long online = ::sysconf(_SC_NPROCESSORS_ONLN);
    info->dwNumberOfProcessors = platform::facts().processorCount.value_or(online > 0 ? DWORD(online) : 1);
}

void __cpuidex(int info[4], int leaf, int subleaf)
{
    unsigned regs[4] = {0, 0, 0, 0};
    if (auto fake = platform::facts().cpuidLeaves) {
        // The cast turns a leaf such as 0x80000002, negative as an int, back into the map's
        // unsigned key.
        if (auto it = fake->find(static_cast<std::uint32_t>(leaf)); it != fake->end())
            std::memcpy(regs, it->second.data(), sizeof regs);
    } else {
        __cpuid_count(static_cast<unsigned>(leaf), static_cast<unsigned>(subleaf), regs[0], regs[1], regs[2], regs[3]);
    }
    std::memcpy(info, regs, sizeof regs);
}

BOOL GetUserNameW(LPWSTR buffer, LPDWORD size)
{
    if (!size) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const std::u16string name = platform::facts().userName.value_or(platform::machineUserName());
    if (name.empty()) {
        SetLastError(ERROR_GEN_FAILURE);
        return FALSE;
    }
    // Counts the closing zero: "anna" needs 5, so a buffer of 4 fails and reports 5.
    const DWORD needed = static_cast<DWORD>(name.size() + 1);
    if (!buffer || *size < needed) {
        *size = needed;
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    std::memcpy(buffer, name.c_str(), needed * sizeof(char16_t));
    *size = needed;
    return TRUE;
}

}  // namespace win
