// EnumWindows and the sending end of WM_COPYDATA. Besides this process's own windows, every
// published main-window channel of the session that accepts a connection counts as one window
// of another process, represented by a stand-in handle that keeps that connection.
#include "platform/window/WinWindow.h"
#include "platform/window/detail/CopyDataFrame.h"
#include "platform/window/detail/PropertyTable.h"
#include "platform/window/detail/Session.h"
#include "platform/window/TestSeam.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QLocalSocket>

#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

namespace win {

namespace {

// The object's address serves as the window handle. The channel is the socket's absolute path,
// which GetPropW compares.
struct RemoteWindow {
    QString channel;
    std::unique_ptr<QLocalSocket> socket;
};

// Stand-in handles live for the process: a handle handed out stays valid (and only fails).
std::vector<std::unique_ptr<RemoteWindow>>& remoteWindows()
{
    // Growing the vector moves the pointers, not the objects, so handles already given out keep
    // their value.
    static std::vector<std::unique_ptr<RemoteWindow>> windows;
    return windows;
}

RemoteWindow* asRemote(HWND window)
{
    // Compares addresses and never dereferences the handle, so a native window id can be passed in
    // as well.
    for (const auto& remote : remoteWindows())
        if (reinterpret_cast<HWND>(remote.get()) == window)
            return remote.get();
    return nullptr;
}

QStringList sessionChannels()
{
    // Only the folder of this path is used, so the name does not matter. Going through channelPath
    // applies the same fallback for long paths as the listening side.
    const QFileInfo sample(QString::fromStdString(windowseam::channelPath(u"")));
    const QDir folder(sample.absolutePath());
    const QString pattern = QString::fromStdString(windowseam::channelPrefix()) + QStringLiteral("*.sock");
    QStringList channels;
    // Sockets are not regular files; without QDir::System the list would leave them out.
    for (const QString& file : folder.entryList({pattern}, QDir::System | QDir::Files))
        channels << folder.absoluteFilePath(file);
    return channels;
}

HWND connectRemote(const QString& channel)
{
    auto socket = std::make_unique<QLocalSocket>();
    socket->connectToServer(channel);
    // A socket file that nobody listens on gives null, and EnumWindows skips it. The wait can cost
    // up to 500 ms for each channel.
    if (!socket->waitForConnected(500))
        return nullptr;
    auto remote = std::make_unique<RemoteWindow>();
    remote->channel = channel;
    remote->socket = std::move(socket);
    HWND handle = reinterpret_cast<HWND>(remote.get());
    remoteWindows().push_back(std::move(remote));
    return handle;
}

bool readReply(QLocalSocket& socket, int timeoutMs, std::int64_t& reply)
{
    // One deadline covers the whole reply: if 3 bytes arrive after 400 of 1000 ms, the other 5
    // have 600 ms left.
    const QDeadlineTimer deadline(timeoutMs);
    while (socket.bytesAvailable() < 8) {
        const qint64 remaining = deadline.remainingTime();
        if (remaining <= 0 || !socket.waitForReadyRead(static_cast<int>(remaining)))
            break;
    }
    // Counts again instead of trusting the wait, since the last bytes may be there even when the
    // wait failed.
    if (socket.bytesAvailable() < 8)
        return false;
    std::uint8_t bytes[8];
    socket.read(reinterpret_cast<char*>(bytes), sizeof bytes);
    reply = detail::decodeReply(bytes);
    return true;
}

}  // namespace

HANDLE GetPropW(HWND window, LPCWSTR name)
{
    if (!name)
        return nullptr;
    // Nothing is asked of the other process: the handle has the property if its socket path is the
    // one this name leads to. The 1 is only a non-null marker, not a pointer to follow.
    if (const RemoteWindow* remote = asRemote(window))
        return remote->channel == QString::fromStdString(windowseam::channelPath(name)) ? reinterpret_cast<HANDLE>(1)
                                                                                         : nullptr;
    return detail::localProperty(window, name);
}

BOOL EnumWindows(WNDENUMPROC callback, LPARAM parameter)
{
    // The list is a copy, so the callback may change the property table. A callback that returns
    // FALSE ends the enumeration, and the result is TRUE even then.
    for (HWND window : detail::localWindows())
        if (!callback(window, parameter))
            return TRUE;
    for (const QString& channel : sessionChannels()) {
        HWND remote = connectRemote(channel);
        if (remote && !callback(remote, parameter))
            return TRUE;
    }
    return TRUE;
}

LRESULT SendMessageTimeoutW(HWND window, UINT message, WPARAM, LPARAM lParam, UINT, UINT timeoutMs,
                            DWORD_PTR* result)
{
    RemoteWindow* remote = asRemote(window);
    const auto* copy = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
    if (!remote || message != WM_COPYDATA || !copy || !remote->socket) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // A scale of 0.01 turns 2000 ms into 20. The write and the wait for the reply each get this
    // full time.
    const int deadline = static_cast<int>(std::lround(timeoutMs * detail::deadlineScale()));
    const auto frame = detail::encodeCopyDataFrame(*copy);
    QLocalSocket& socket = *remote->socket;
    socket.write(reinterpret_cast<const char*>(frame.data()), static_cast<qint64>(frame.size()));
    std::int64_t reply = 0;
    // The wait also returns false when nothing was left to write, so it counts as a timeout only
    // if bytes are still pending.
    if (!socket.waitForBytesWritten(deadline) && socket.bytesToWrite() > 0) {
        SetLastError(ERROR_TIMEOUT);
        return 0;
    }
    if (!readReply(socket, deadline, reply)) {
        SetLastError(ERROR_TIMEOUT);
        return 0;
    }
    if (result)
        *result = static_cast<DWORD_PTR>(reply);
    // Tells that a reply came, not what it was: a receiver that answered 0 still gives 1 here,
    // with the 0 in the result.
    return 1;
}

BOOL AllowSetForegroundWindow(DWORD)
{
    detail::logCall("AllowSetForegroundWindow");
    return TRUE;
}

LONG DwmSetWindowAttribute(HWND, DWORD attribute, const void* value, DWORD size)
{
    DWORD number = 0;
    // A value of another size is not read and is logged as 0. A DWORD of 1 for attribute 20 gives
    // "DwmSetWindowAttribute 20 0x000001".
    if (value && size == sizeof number)
        number = *static_cast<const DWORD*>(value);
    char text[64];
    std::snprintf(text, sizeof text, "DwmSetWindowAttribute %u 0x%06X", attribute, number);
    detail::logCall(text);
    return 0;
}

}  // namespace win
