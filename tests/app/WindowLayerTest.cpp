/*
 * Checks the win:: layer's channel path, named lock and call log against the real file system. The
 * channel and lock tests first build a RuntimeFolder, because the layer finds its folder through
 * XDG_RUNTIME_DIR, and its destructor puts the earlier value back. The lock tests share one mutex
 * name but use separate folders. Results are read through GetLastError straight after the call
 * they belong to.
 */
#include "tests/support/WindowTestKit.h"

#include "platform/window/TestSeam.h"
#include "platform/window/WinWindow.h"

#include <QLocalSocket>
#include <QWidget>

#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;
using CorvelaneTest::waitUntil;

namespace {

// Points the layer at RUNTIME for one test.
class RuntimeFolder {
public:
    // saved_ is initialised before the body runs, so it holds the value from before qputenv
    // replaces it.
    explicit RuntimeFolder(const fs::path& folder) : saved_(qgetenv("XDG_RUNTIME_DIR"))
    {
        fs::create_directories(folder);
        chmod(folder.c_str(), 0700);
        qputenv("XDG_RUNTIME_DIR", QByteArray::fromStdString(folder.string()));
    }
    ~RuntimeFolder() { qputenv("XDG_RUNTIME_DIR", saved_); }

private:
    QByteArray saved_;
};

}  // namespace

TEST(WindowLayer, ALongRuntimeFolderStillGivesAReachableChannel)
{
    const fs::path deep = CorvelaneTest::windowTestRoot() / std::string(90, 'r');
    const RuntimeFolder runtime(deep);
    const std::string channel = win::windowseam::channelPath(u"CorvelaneVideo.MainWindow");
    // A Linux socket address holds 108 bytes for the path, and the closing null takes one.
    EXPECT_LE(channel.size(), 107u);
    EXPECT_EQ(channel.rfind("/tmp/corvelane-video-" + std::to_string(getuid()) + "/", 0), 0u) << channel;

    QWidget window;
    const auto handle = reinterpret_cast<win::HWND>(window.winId());
    ASSERT_TRUE(win::SetPropW(handle, u"CorvelaneVideo.MainWindow", reinterpret_cast<win::HANDLE>(1)));
    QLocalSocket socket;
    socket.connectToServer(QString::fromStdString(channel));
    EXPECT_TRUE(waitUntil([&] { return socket.state() == QLocalSocket::ConnectedState; }, 3000));
    socket.abort();
    win::RemovePropW(handle, u"CorvelaneVideo.MainWindow");
}

TEST(WindowLayer, AFolderOthersCanEnterIsNotUsed)
{
    const fs::path folder = CorvelaneTest::windowTestRoot() / "open-runtime";
    const RuntimeFolder runtime(folder);
    fs::create_directories(folder / "corvelane-video");
    // The runtime folder itself is 0700, so only this inner folder, which group and others can
    // enter, can be why the lock is refused.
    chmod((folder / "corvelane-video").c_str(), 0755);
    EXPECT_EQ(win::CreateMutexW(nullptr, win::FALSE, u"Local\\CorvelaneVideo.Test"), nullptr);
}

TEST(WindowLayer, TheLockIsHeldUntilItsHandleCloses)
{
    const RuntimeFolder runtime(CorvelaneTest::windowTestRoot() / "lock-runtime");
    const win::HANDLE first = win::CreateMutexW(nullptr, win::FALSE, u"Local\\CorvelaneVideo.Test");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(win::GetLastError(), win::ERROR_SUCCESS);
    const win::HANDLE second = win::CreateMutexW(nullptr, win::FALSE, u"Local\\CorvelaneVideo.Test");
    ASSERT_NE(second, nullptr);
    // A held name still gives a non-null handle, so only the error code tells a second holder from
    // the first.
    EXPECT_EQ(win::GetLastError(), win::ERROR_ALREADY_EXISTS);
    win::CloseHandle(second);
    win::CloseHandle(first);
    const win::HANDLE third = win::CreateMutexW(nullptr, win::FALSE, u"Local\\CorvelaneVideo.Test");
    EXPECT_EQ(win::GetLastError(), win::ERROR_SUCCESS);
    win::CloseHandle(third);
}

TEST(WindowLayer, TitleColoursAndForegroundRightsAreLogged)
{
    // The log outlives a single test, so earlier entries would break the count and the indices
    // below.
    win::windowseam::clearCallLog();
    const win::DWORD caption = 0x14110F;
    win::DwmSetWindowAttribute(nullptr, win::DWMWA_CAPTION_COLOR, &caption, sizeof caption);
    win::AllowSetForegroundWindow(win::ASFW_ANY);
    const auto log = win::windowseam::callLog();
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0], "DwmSetWindowAttribute 35 0x14110F");
    EXPECT_EQ(log[1], "AllowSetForegroundWindow");
}
