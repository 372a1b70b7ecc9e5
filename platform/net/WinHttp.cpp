/*
 * Offers WinHTTP-style calls on top of libcurl transfers. A session passes its agent and time-outs
 * to a connection, the connection adds host and port, and a request gathers it all in a
 * TransferSetup that becomes a Transfer when sent. The order is open, connect, open request, send,
 * receive, then query or read; options and the whole-request bound come before the send. Handles
 * are addresses checked against a registry under one mutex. Results go back through the return
 * value and SetLastError, and a CallGuard in each of these calls lets quit wait for them.
 */
#include "platform/net/WinHttp.h"

#include "platform/net/Net.h"
#include "platform/net/detail/CallGuard.h"
#include "platform/net/detail/NetSeam.h"
#include "platform/net/detail/Transfer.h"
#include "platform/text/Unicode.h"

#include <memory>
#include <mutex>
#include <set>
#include <string>

namespace win {

namespace {

using platform::net::CallGuard;
using platform::net::enterNetCall;
using platform::net::Transfer;
using platform::net::TransferSetup;

// In milliseconds; limit turns 0 and negative values into a day when a request is opened.
struct Timeouts {
    int resolve = 0;  // WinHTTP's defaults: resolution unbounded, 60 s to connect, 30 s per transfer step
    int connect = 60000;
    int send = 30000;
    int receive = 30000;
};

struct NetHandle {
    // The virtual destructor lets a handle be deleted through this base and gives handleOf the
    // type information dynamic_cast needs.
    virtual ~NetHandle() = default;
};

struct Session final : NetHandle {
    std::string agent;
    Timeouts timeouts;
};

// Holds copies, not a pointer to its session: the session may be closed first, and time-outs set
// on it later do not reach this connection.
struct Connection final : NetHandle {
    std::string agent;
    Timeouts timeouts;
    std::string host;
    INTERNET_PORT port = 0;
};

struct Request final : NetHandle {
    TransferSetup setup;  // moved into the transfer when the request is sent
    std::unique_ptr<Transfer> transfer;
    // Set by a successful WinHttpReceiveResponse. It implies that transfer exists, so the query
    // and read calls test this alone.
    bool received = false;
};

// Handles alive, so a stale or foreign handle is refused instead of followed.
struct Registry {
    std::mutex mutex;
    std::set<NetHandle*> live;
    // Handles closed while the process was quitting: no longer live, but not yet deleted.
    std::vector<NetHandle*> abandoned;
};

// Never destroyed: a detached update check or upload may still close its handles at exit.
Registry& registry()
{
    static Registry* r = new Registry;
    return *r;
}

// Takes the base pointer, so the address given out is the one handleOf and WinHttpCloseHandle cast
// back to.
HINTERNET publish(NetHandle* handle)
{
    std::lock_guard lock(registry().mutex);
    registry().live.insert(handle);
    return handle;
}

template <typename Kind>
Kind* handleOf(HINTERNET handle)
{
    std::lock_guard lock(registry().mutex);
    auto* base = static_cast<NetHandle*>(handle);
    // Membership is tested on the address alone, before dynamic_cast reads the object, so a closed
    // handle is not dereferenced. The lock ends on return, so a handle must not be closed while
    // another call is using it.
    if (!handle || !registry().live.count(base)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    Kind* kind = dynamic_cast<Kind*>(base);
    if (!kind)
        SetLastError(ERROR_WINHTTP_INCORRECT_HANDLE_TYPE);
    return kind;
}

BOOL fail(DWORD error)
{
    SetLastError(error);
    return FALSE;
}

BOOL succeed()
{
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}

std::string narrow(LPCWSTR text) { return text ? platform::utf16ToUtf8(text) : std::string(); }

std::chrono::milliseconds limit(int milliseconds)
{
    // A time-out forced by the seam replaces the caller's value before the test below, so a forced
    // 0 also means a day.
    if (auto forced = platform::net::seamTimeout())
        milliseconds = *forced;
    // 0 (and below) means no limit, as for WinHTTP; a day stands for that.
    return std::chrono::milliseconds(milliseconds > 0 ? milliseconds : 86400000);
}

// The path as it goes on the request line: bytes that may not stand there raw are escaped.
std::string escapePath(const std::string& path)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    // The unsigned type matters: a negative char would index outside the digits. Byte 0xE9 becomes
    // "%E9" and a blank "%20". The percent sign passes unchanged, so sequences that are already
    // escaped are not escaped twice.
    for (unsigned char c : path) {
        if (c <= 0x20 || c >= 0x7F || std::string_view("\"<>\\^`{|}").find(char(c)) != std::string_view::npos) {
            out += '%';
            out += digits[c >> 4];
            out += digits[c & 15];
        } else {
            out += char(c);
        }
    }
    return out;
}

std::vector<std::string> splitHeaders(std::u16string_view text)
{
    std::vector<std::string> headers;
    std::size_t start = 0;
    // Either line-end character closes a line and empty pieces are skipped, so CRLF needs no
    // special case: "A: 1\r\nB: 2" is cut at 4, the empty piece at 5 is dropped, and "B: 2" starts
    // at 6.
    while (start < text.size()) {
        std::size_t end = text.find_first_of(u"\r\n", start);
        if (end == std::u16string_view::npos)
            end = text.size();
        if (end > start)
            headers.push_back(platform::utf16ToUtf8(text.substr(start, end - start)));
        start = end + 1;
    }
    return headers;
}

BOOL queryLocation(const Transfer& transfer, WCHAR* buffer, DWORD& bufferLength)
{
    if (transfer.location().empty())
        return fail(ERROR_WINHTTP_HEADER_NOT_FOUND);
    const std::u16string value = platform::utf8ToUtf16(transfer.location());
    // Lengths here are in bytes. For "/a" the buffer needs 6 with the terminator; success reports
    // 4 without it, and a buffer that is missing or too small gets the 6 back.
    const DWORD needed = static_cast<DWORD>((value.size() + 1) * sizeof(WCHAR));
    if (!buffer || bufferLength < needed) {
        bufferLength = needed;
        return fail(ERROR_INSUFFICIENT_BUFFER);
    }
    std::copy(value.begin(), value.end(), buffer);
    buffer[value.size()] = 0;
    bufferLength = needed - sizeof(WCHAR);
    return succeed();
}

}  // namespace

}  // namespace win

// The list is swapped out under the lock and deleted after it, so tearing down transfers does not
// hold up other users of the registry.
void platform::net::freeAbandonedHandles()
{
    std::vector<win::NetHandle*> handles;
    {
        std::lock_guard lock(win::registry().mutex);
        handles.swap(win::registry().abandoned);
    }
    for (win::NetHandle* handle : handles)
        delete handle;
}

namespace win {

HINTERNET WinHttpOpen(LPCWSTR agent, DWORD accessType, LPCWSTR, LPCWSTR, DWORD flags)
{
    CallGuard guard;
    const std::string agentText = narrow(agent);
    // Comes before the other checks, so a scripted failure wins over quitting and over bad
    // arguments.
    if (auto error = enterNetCall("WinHttpOpen", [&] { return agentText + " access=" + std::to_string(accessType); })) {
        SetLastError(*error);
        return nullptr;
    }
    if (platform::net::quitting()) {
        SetLastError(ERROR_WINHTTP_SHUTDOWN);
        return nullptr;
    }
    // One access type and no flags are supported; the two unnamed proxy arguments are ignored.
    if (accessType != WINHTTP_ACCESS_TYPE_AUTOMATIC_PROXY || flags != 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    // Has to come before the first transfer is built; opening a session is the one way to the
    // handles that lead there.
    platform::net::initialise();
    auto* session = new Session;
    session->agent = agentText;
    SetLastError(ERROR_SUCCESS);
    return publish(session);
}

BOOL WinHttpSetTimeouts(HINTERNET handle, int resolveTimeout, int connectTimeout, int sendTimeout, int receiveTimeout)
{
    CallGuard guard;
    // The result is dropped: the call is logged, but a failure scripted for this name does not
    // make it fail.
    enterNetCall("WinHttpSetTimeouts", [&] {
        return std::to_string(resolveTimeout) + " " + std::to_string(connectTimeout) + " " +
               std::to_string(sendTimeout) + " " + std::to_string(receiveTimeout);
    });
    Session* session = handleOf<Session>(handle);
    if (!session)
        return FALSE;
    // -1 is accepted and ends up as no limit, like 0; anything lower is refused.
    if (resolveTimeout < -1 || connectTimeout < -1 || sendTimeout < -1 || receiveTimeout < -1)
        return fail(ERROR_INVALID_PARAMETER);
    session->timeouts = {resolveTimeout, connectTimeout, sendTimeout, receiveTimeout};
    return succeed();
}

HINTERNET WinHttpConnect(HINTERNET handle, LPCWSTR serverName, INTERNET_PORT serverPort, DWORD)
{
    CallGuard guard;
    const std::string host = narrow(serverName);
    if (auto error = enterNetCall("WinHttpConnect", [&] { return host + " " + std::to_string(serverPort); })) {
        SetLastError(*error);
        return nullptr;
    }
    Session* session = handleOf<Session>(handle);
    if (!session)
        return nullptr;
    if (host.empty()) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto* connection = new Connection;
    // Agent and time-outs are fixed for the connection at this moment.
    connection->agent = session->agent;
    connection->timeouts = session->timeouts;
    connection->host = host;
    connection->port = serverPort;
    SetLastError(ERROR_SUCCESS);
    return publish(connection);
}

HINTERNET WinHttpOpenRequest(HINTERNET handle, LPCWSTR verb, LPCWSTR objectName, LPCWSTR version, LPCWSTR,
                             LPCWSTR* acceptTypes, DWORD flags)
{
    CallGuard guard;
    const std::string verbText = verb ? narrow(verb) : "GET";
    const std::string path = objectName && *objectName ? narrow(objectName) : "/";
    const bool secure = flags & WINHTTP_FLAG_SECURE;
    if (auto error = enterNetCall("WinHttpOpenRequest", [&] { return verbText + " " + path + (secure ? " secure" : ""); })) {
        SetLastError(*error);
        return nullptr;
    }
    Connection* connection = handleOf<Connection>(handle);
    if (!connection)
        return nullptr;
    // Anything this layer would not carry out is refused instead of ignored: other verbs, an HTTP
    // version, accept types and unknown flags.
    if ((verbText != "GET" && verbText != "POST") || version || acceptTypes || (flags & ~WINHTTP_FLAG_SECURE)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto* request = new Request;
    TransferSetup& setup = request->setup;
    const INTERNET_PORT port = connection->port != INTERNET_DEFAULT_PORT
                                   ? connection->port
                                   : (secure ? INTERNET_DEFAULT_HTTPS_PORT : INTERNET_DEFAULT_HTTP_PORT);
    setup.url = std::string(secure ? "https://" : "http://") + connection->host + ":" + std::to_string(port) +
                escapePath(path.front() == '/' ? path : "/" + path);
    setup.secure = secure;
    setup.post = verbText == "POST";
    setup.userAgent = connection->agent;
    const Timeouts& t = connection->timeouts;
    // libcurl's connect limit includes name lookup, so a real resolve limit is added: 5 s and 60 s
    // give 65 s. An unbounded one is a day and fails the test, so the connect limit stands alone.
    setup.connectLimit = limit(t.resolve) < std::chrono::hours(24) ? limit(t.resolve) + limit(t.connect)
                                                                   : limit(t.connect);
    setup.sendLimit = limit(t.send);
    setup.receiveLimit = limit(t.receive);
    SetLastError(ERROR_SUCCESS);
    return publish(request);
}

BOOL WinHttpSendRequest(HINTERNET handle, LPCWSTR headers, DWORD headersLength, LPVOID optional,
                        DWORD optionalLength, DWORD totalLength, DWORD_PTR)
{
    CallGuard guard;
    if (auto error = enterNetCall("WinHttpSendRequest", [&] { return std::to_string(optionalLength) + " bytes"; }))
        return fail(*error);
    Request* request = handleOf<Request>(handle);
    if (!request)
        return FALSE;
    // The whole body has to come with this call, so a total larger than the part given is refused.
    // An existing transfer means the request was sent before.
    if (request->transfer || optionalLength != totalLength || (optionalLength > 0 && !optional))
        return fail(request->transfer ? ERROR_WINHTTP_INCORRECT_HANDLE_STATE : ERROR_INVALID_PARAMETER);
    if (headers) {
        // A length of -1 marks null-terminated headers; otherwise exactly that many characters are
        // read.
        const std::u16string_view text = headersLength == DWORD(-1) ? std::u16string_view(headers)
                                                                    : std::u16string_view(headers, headersLength);
        request->setup.headers = splitHeaders(text);
    }
    if (platform::net::quitting())
        return fail(ERROR_WINHTTP_OPERATION_CANCELLED);
    request->setup.body.assign(static_cast<const char*>(optional), optionalLength);
    // The setup is moved away here, so later changes to it would have no effect. The transfer
    // stays in place even if send fails, which makes a second attempt an error of state.
    request->transfer = std::make_unique<Transfer>(std::move(request->setup));
    if (const DWORD error = request->transfer->send())
        return fail(error);
    return succeed();
}

BOOL WinHttpReceiveResponse(HINTERNET handle, LPVOID)
{
    CallGuard guard;
    if (auto error = enterNetCall("WinHttpReceiveResponse"))
        return fail(*error);
    Request* request = handleOf<Request>(handle);
    if (!request)
        return FALSE;
    if (!request->transfer)
        return fail(ERROR_WINHTTP_INCORRECT_HANDLE_STATE);
    if (const DWORD error = request->transfer->receiveHeaders())
        return fail(error);
    // Set after success alone, so a failed or timed-out wait leaves headers and body out of reach.
    request->received = true;
    return succeed();
}

BOOL WinHttpQueryHeaders(HINTERNET handle, DWORD infoLevel, LPCWSTR name, LPVOID buffer, LPDWORD bufferLength,
                         LPDWORD index)
{
    CallGuard guard;
    enterNetCall("WinHttpQueryHeaders", [&] { return std::to_string(infoLevel); });
    Request* request = handleOf<Request>(handle);
    if (!request)
        return FALSE;
    const bool location = infoLevel == WINHTTP_QUERY_LOCATION;
    // Two queries are answered: the status as a number, and the location. A null buffer is allowed
    // for the location, because that is how a caller asks for the size.
    if ((!location && infoLevel != (WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER)) || name || index ||
        !bufferLength || (!buffer && !location))
        return fail(ERROR_INVALID_PARAMETER);
    if (!request->received)
        return fail(ERROR_WINHTTP_INCORRECT_HANDLE_STATE);
    if (location)
        return queryLocation(*request->transfer, static_cast<WCHAR*>(buffer), *bufferLength);
    if (*bufferLength < sizeof(DWORD)) {
        *bufferLength = sizeof(DWORD);
        return fail(ERROR_INSUFFICIENT_BUFFER);
    }
    *static_cast<DWORD*>(buffer) = request->transfer->status();
    *bufferLength = sizeof(DWORD);
    return succeed();
}

BOOL WinHttpReadData(HINTERNET handle, LPVOID buffer, DWORD toRead, LPDWORD read)
{
    CallGuard guard;
    // Cleared first, so that the early failures below also leave a count of 0.
    if (read)
        *read = 0;
    if (auto error = enterNetCall("WinHttpReadData", [&] { return std::to_string(toRead); }))
        return fail(*error);
    Request* request = handleOf<Request>(handle);
    if (!request)
        return FALSE;
    if (!buffer || !read)
        return fail(ERROR_INVALID_PARAMETER);
    if (!request->received)
        return fail(ERROR_WINHTTP_INCORRECT_HANDLE_STATE);
    if (platform::net::quitting())
        return fail(ERROR_WINHTTP_OPERATION_CANCELLED);
    // Blocks until body bytes arrive, the body ends or an error occurs; at the end it succeeds
    // with a count of 0.
    if (const DWORD error = request->transfer->read(buffer, toRead, *read))
        return fail(error);
    return succeed();
}

BOOL WinHttpSetOption(HINTERNET handle, DWORD option, LPVOID buffer, DWORD bufferLength)
{
    CallGuard guard;
    enterNetCall("WinHttpSetOption", [&] { return std::to_string(option); });
    Request* request = handleOf<Request>(handle);
    if (!request)
        return FALSE;
    // Buffer and size are tested before the value is read through the pointer. Switching redirects
    // off is the one option supported.
    if (option != WINHTTP_OPTION_DISABLE_FEATURE || !buffer || bufferLength != sizeof(DWORD) ||
        *static_cast<const DWORD*>(buffer) != WINHTTP_DISABLE_REDIRECTS)
        return fail(ERROR_INVALID_PARAMETER);
    // The redirect choice is given to libcurl when the transfer is built, so it cannot change
    // afterwards.
    if (request->transfer)
        return fail(ERROR_WINHTTP_INCORRECT_HANDLE_STATE);
    request->setup.followRedirects = false;
    return succeed();
}

BOOL WinHttpCloseHandle(HINTERNET handle)
{
    CallGuard guard;
    enterNetCall("WinHttpCloseHandle");
    NetHandle* base = nullptr;
    {
        std::lock_guard lock(registry().mutex);
        base = static_cast<NetHandle*>(handle);
        // Erasing and testing are one step under the lock: of two closes of the same handle, one
        // succeeds and the other gets ERROR_INVALID_HANDLE.
        if (!handle || !registry().live.erase(base))
            return fail(ERROR_INVALID_HANDLE);
        // Once the process is quitting libcurl is left alone: its exit handlers may have run.
        if (platform::net::quitting()) {
            // Kept in a list so that freeAbandonedHandles can delete it later.
            registry().abandoned.push_back(base);
            return succeed();
        }
    }
    // Deleted after the lock is released, since ending a transfer runs libcurl's cleanup.
    // Connections and requests opened from this handle are not affected.
    delete base;
    return succeed();
}

}  // namespace win

bool platform::net::boundWholeRequest(win::HINTERNET handle, int milliseconds)
{
    using namespace win;
    CallGuard guard;
    enterNetCall("boundWholeRequest", [&] { return std::to_string(milliseconds); });
    Request* request = handleOf<Request>(handle);
    if (!request)
        return false;
    // After the send it would be too late: the limit travels in the setup, and its deadline is
    // computed when the transfer starts.
    if (request->transfer) {
        SetLastError(ERROR_WINHTTP_INCORRECT_HANDLE_STATE);
        return false;
    }
    // Passes through limit, so 0 or less means a day and a time-out forced by the seam takes the
    // caller's place.
    request->setup.wholeLimit = limit(milliseconds);
    SetLastError(ERROR_SUCCESS);
    return true;
}
