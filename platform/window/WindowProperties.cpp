// The property table and the receiving end of WM_COPYDATA. A window's published property opens
// a local server named after it; each connection carries frames that are handed to the widget's
// nativeEvent as a MSG, and the result goes back as the reply.
#include "platform/window/WinWindow.h"
#include "platform/window/detail/CopyDataFrame.h"
#include "platform/window/detail/PropertyTable.h"
#include "platform/window/detail/Session.h"
#include "platform/window/TestSeam.h"

#include <QByteArray>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>
#include <QWidget>

#include <map>
#include <memory>
#include <utility>

namespace win {

namespace {

// nativeEvent is protected; a member pointer taken through a subclass reaches it (and still
// dispatches to the override).
struct NativeEventAccess : QWidget {
    static bool deliver(QWidget* widget, MSG* message, qintptr* result)
    {
        const auto call = &NativeEventAccess::nativeEvent;
        return (widget->*call)(QByteArrayLiteral("windows_generic_MSG"), message, result);
    }
};

// One connection: collects a frame, refusing one over the cap before allocating it.
class FrameReader : public QObject {
public:
    FrameReader(QLocalSocket* socket, HWND window) : socket_(socket), window_(window)
    {
        connect(socket, &QLocalSocket::readyRead, this, [this] { readSome(); });
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        // The socket owns the reader, so the deleteLater on disconnect frees both; that is why the
        // creator keeps no pointer.
        setParent(socket);
    }

private:
    // Runs at each arrival and picks up where the last one stopped, with haveHeader_, header_ and
    // data_ carrying the state. For a frame with 5 data bytes that arrives as 10 and then 8 bytes,
    // the first call returns at once and the second reads the 13-byte header, the data, and
    // replies. The loop goes on when several frames arrive together.
    void readSome()
    {
        while (socket_ && socket_->bytesAvailable() > 0) {
            if (!haveHeader_) {
                // A partial header stays in the socket's buffer, so it is later read in one piece.
                if (socket_->bytesAvailable() < static_cast<qint64>(detail::kFrameHeaderSize))
                    return;
                std::uint8_t bytes[detail::kFrameHeaderSize];
                socket_->read(reinterpret_cast<char*>(bytes), sizeof bytes);
                header_ = detail::decodeFrameHeader(bytes);
                // 65536 bytes are accepted, 65537 refused. The connection ends because the unread
                // data would otherwise be taken for the next header.
                if (header_.hasData && header_.cbData > detail::kMaxFrameData) {
                    reply(0);
                    socket_->disconnectFromServer();
                    return;
                }
                haveHeader_ = true;
                data_.clear();
            }
            // Without data nothing follows the header, whatever cbData says, and the frame is
            // delivered in this same pass.
            const qint64 wanted = header_.hasData ? header_.cbData : 0;
            if (data_.size() < wanted)
                data_.append(socket_->read(wanted - data_.size()));
            if (data_.size() < wanted)
                return;
            haveHeader_ = false;
            reply(deliver());
        }
    }

    std::int64_t deliver()
    {
        // Looked up by id for each frame, so a window that is gone by now gives the reply 0
        // instead of a dangling pointer.
        QWidget* widget = QWidget::find(reinterpret_cast<WId>(window_));
        if (!widget)
            return 0;
        COPYDATASTRUCT copy;
        copy.dwData = static_cast<ULONG_PTR>(header_.dwData);
        copy.cbData = header_.cbData;
        // Points into data_, which the next frame overwrites, so the handler must copy what it
        // wants to keep.
        copy.lpData = header_.hasData ? data_.data() : nullptr;
        MSG message{window_, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&copy)};
        qintptr result = 0;
        // The result counts only if nativeEvent says it handled the message; otherwise the sender
        // gets 0.
        return NativeEventAccess::deliver(widget, &message, &result) ? result : 0;
    }

    // Sends eight bytes per frame, without an identifier: the sender matches replies to frames by
    // order alone.
    void reply(std::int64_t result)
    {
        const auto bytes = detail::encodeReply(result);
        socket_->write(reinterpret_cast<const char*>(bytes.data()), static_cast<qint64>(bytes.size()));
        socket_->flush();
    }

    QPointer<QLocalSocket> socket_;
    HWND window_;
    bool haveHeader_ = false;
    detail::FrameHeader header_;
    QByteArray data_;
};

// The server is null when the channel could not be opened; the value is then still found within
// this process.
struct Published {
    HANDLE value = nullptr;
    std::unique_ptr<QLocalServer> server;
};

using PropertyKey = std::pair<HWND, std::u16string>;

// Declared ahead because table() takes their addresses while their bodies call table().
HANDLE propertyOf(HWND window, LPCWSTR name);
std::vector<HWND> windowsWithProperties();

std::map<PropertyKey, Published>& table()
{
    static std::map<PropertyKey, Published> properties;
    // Static because setLocalTable stores only the pointer.
    static const detail::LocalTable local{propertyOf, windowsWithProperties};
    // The rest of the layer sees the table from the moment it exists.
    static const bool handedOver = (detail::setLocalTable(&local), true);
    static_cast<void>(handedOver);
    return properties;
}

HANDLE propertyOf(HWND window, LPCWSTR name)
{
    // Uses find, since operator[] would add an entry for a name that was only asked about.
    const auto found = table().find({window, std::u16string(name)});
    return found == table().end() ? nullptr : found->second.value;
}

std::vector<HWND> windowsWithProperties()
{
    std::vector<HWND> windows;
    for (const auto& [key, entry] : table())
        if (windows.empty() || windows.back() != key.first)
            windows.push_back(key.first);
    return windows;
}

// A socket that still answers belongs to a live window of another process: it keeps the name.
bool channelAnswers(const QString& path)
{
    QLocalSocket probe;
    probe.connectToServer(path);
    const bool answered = probe.waitForConnected(200);
    probe.abort();
    return answered;
}

// The order matters. The probe comes before removeServer, which would otherwise delete the socket
// file of a live listener; the removal comes before listen, which fails on a file left by a
// process that ended. Null means that the name is not published.
std::unique_ptr<QLocalServer> openChannel(HWND window, const std::u16string& name)
{
    if (!detail::ensureChannelFolder())
        return nullptr;
    const QString path = QString::fromStdString(windowseam::channelPath(name));
    if (channelAnswers(path))
        return nullptr;
    QLocalServer::removeServer(path);
    auto server = std::make_unique<QLocalServer>();
    // Takes effect only if set before listen.
    server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server->listen(path))
        return nullptr;
    QLocalServer* raw = server.get();
    QObject::connect(raw, &QLocalServer::newConnection, raw, [raw, window] {
        // One signal may stand for several waiting connections, so the queue is emptied.
        while (QLocalSocket* socket = raw->nextPendingConnection())
            new FrameReader(socket, window);
    });
    return server;
}

}  // namespace

BOOL SetPropW(HWND window, LPCWSTR name, HANDLE value)
{
    if (!name) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    detail::logCall("SetPropW");
    // Creates the entry on first use. Setting the name again replaces the value and keeps the
    // server, or tries once more to open a channel that failed; the call returns TRUE either way.
    Published& entry = table()[{window, std::u16string(name)}];
    entry.value = value;
    if (!entry.server)
        entry.server = openChannel(window, name);
    return TRUE;
}

HANDLE RemovePropW(HWND window, LPCWSTR name)
{
    if (!name)
        return nullptr;
    detail::logCall("RemovePropW");
    const auto found = table().find({window, std::u16string(name)});
    if (found == table().end())
        return nullptr;
    HANDLE value = found->second.value;
    if (found->second.server) {
        // Read before close(), which clears the name.
        const QString path = found->second.server->fullServerName();
        found->second.server->close();
        QLocalServer::removeServer(path);
    }
    // Destroys the server too, and with it the accepted sockets it owns and their readers.
    table().erase(found);
    return value;
}

}  // namespace win
