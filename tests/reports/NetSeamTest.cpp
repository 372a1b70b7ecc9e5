// The network layer's test seam in a process that never installs it: the program itself. Its
// calls go by unrecorded, addresses included, however many there are.
#include "platform/net/Net.h"
#include "platform/net/TestSeam.h"
#include "platform/net/WinHttp.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

// Exits with the number of call log lines a run of requests left behind, or 100 if it left none
// behind the seam's back but failed to run.
void callWithoutTheSeam()
{
    platform::net::initialise();
    for (int i = 0; i < 50; ++i) {
        win::URL_COMPONENTS parts;
        parts.dwStructSize = sizeof parts;
        win::WinHttpCrackUrl(u"https://127.0.0.1:1/private/path?user=alice", 0, 0, &parts);
        win::HINTERNET session = win::WinHttpOpen(u"CorvelaneVideo/2.2.0", win::WINHTTP_ACCESS_TYPE_AUTOMATIC_PROXY,
                                                  win::WINHTTP_NO_PROXY_NAME, win::WINHTTP_NO_PROXY_BYPASS, 0);
        if (!session)
            std::_Exit(100);
        win::HINTERNET connection = win::WinHttpConnect(session, u"127.0.0.1", 1, 0);
        win::WinHttpCloseHandle(connection);
        win::WinHttpCloseHandle(session);
    }
    std::_Exit(static_cast<int>(platform::seam::netCallLog().size()));
}

}  // namespace

TEST(NetSeamDeathTest, AProgramThatNeverInstallsTheSeamKeepsNoCallLog)
{
    // A fresh process: this one's earlier tests may have installed the seam.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(callWithoutTheSeam(), ::testing::ExitedWithCode(0), "");
}

TEST(NetSeam, InstalledItRecordsEveryCall)
{
    platform::net::initialise();
    platform::seam::resetNetSeam();
    win::HINTERNET session = win::WinHttpOpen(u"CorvelaneVideo/2.2.0", win::WINHTTP_ACCESS_TYPE_AUTOMATIC_PROXY,
                                              win::WINHTTP_NO_PROXY_NAME, win::WINHTTP_NO_PROXY_BYPASS, 0);
    win::WinHttpCloseHandle(session);
    EXPECT_EQ(platform::seam::netCallLog(),
              (std::vector<std::string>{"WinHttpOpen CorvelaneVideo/2.2.0 access=4", "WinHttpCloseHandle"}));
    platform::seam::resetNetSeam();
}
