// The machine-description layer on this machine and through its seam.
#include "platform/sysinfo/SystemInfo.h"
#include "platform/sysinfo/TestSeam.h"

#include <gtest/gtest.h>

#include <unistd.h>

namespace {

TEST(SystemInfo, UserNameFollowsTheBufferRules)
{
    win::DWORD size = 1;
    win::WCHAR tiny[1] = {};
    ASSERT_FALSE(win::GetUserNameW(tiny, &size));
    EXPECT_EQ(win::GetLastError(), win::ERROR_INSUFFICIENT_BUFFER);
    ASSERT_GE(size, 2u);
    std::u16string buffer(size, u'\0');
    win::DWORD fits = size;
    ASSERT_TRUE(win::GetUserNameW(buffer.data(), &fits));
    EXPECT_EQ(fits, size);
    EXPECT_EQ(buffer[size - 1], u'\0');

    platform::seam::SystemFacts facts;
    facts.userName = u"";
    platform::seam::setSystemFacts(facts);
    win::WCHAR name[260];
    win::DWORD length = 260;
    EXPECT_FALSE(win::GetUserNameW(name, &length));
    platform::seam::resetSystemFacts();
}

TEST(SystemInfo, MemoryStatusWantsItsLength)
{
    win::MEMORYSTATUSEX status{};
    EXPECT_FALSE(win::GlobalMemoryStatusEx(&status));
    status.dwLength = sizeof status;
    ASSERT_TRUE(win::GlobalMemoryStatusEx(&status));
    EXPECT_GT(status.ullTotalPhys, 0u);
    EXPECT_LE(status.ullAvailPhys, status.ullTotalPhys);
}

TEST(SystemInfo, ProcessorAndVersionComeFromTheMachine)
{
    win::SYSTEM_INFO info;
    win::GetNativeSystemInfo(&info);
    EXPECT_EQ(info.dwNumberOfProcessors, static_cast<win::DWORD>(::sysconf(_SC_NPROCESSORS_ONLN)));
    int regs[4] = {};
    win::__cpuidex(regs, 0, 0);
    EXPECT_GT(regs[0], 0);

    win::HMODULE ntdll = win::GetModuleHandleW(u"ntdll.dll");
    ASSERT_NE(ntdll, nullptr);
    EXPECT_EQ(win::GetProcAddress(ntdll, "NtQuerySystemInformation"), nullptr);
    auto rtlGetVersion = reinterpret_cast<win::RtlGetVersionFunction>(win::GetProcAddress(ntdll, "RtlGetVersion"));
    ASSERT_NE(rtlGetVersion, nullptr);
    win::RTL_OSVERSIONINFOW version{};
    version.dwOSVersionInfoSize = sizeof version;
    EXPECT_EQ(rtlGetVersion(&version), win::STATUS_SUCCESS);
    EXPECT_GT(version.dwMajorVersion, 0u);
    EXPECT_EQ(win::GetModuleHandleW(u"kernel32.dll"), nullptr);
}

}  // namespace
