/*
 * Runs one HTTP exchange through WinHTTP and reports how far it got. runRequest opens the session
 * once; each round of its loop then opens a connection and a request, sends, reads the status and
 * asks whether a redirect leads on. The body is read only from the round that leads no further.
 * One Handles object carries the open handles between these steps, so an early return closes
 * whatever exists by then.
 */
#include "reports/detail/RequestSequence.h"

#include "reports/TextConversion.h"
#include "reports/detail/RequestTarget.h"

#include "platform/net/WinHttp.h"
#include "platform/text/Unicode.h"

#include <optional>

namespace CorvelaneVideo::detail {

namespace {

std::u16string toUtf16(const std::string& utf8) { return platform::wideToUtf16(utf8ToWide(utf8)); }

void closeHandle(win::HINTERNET& handle)
{
    if (handle)
        win::WinHttpCloseHandle(handle);
    handle = nullptr;
}

// Closes the handles made so far, request first, then connection, then session.
struct Handles {
    win::HINTERNET session = nullptr;
    win::HINTERNET connection = nullptr;
    win::HINTERNET request = nullptr;
    // Keeps the session for the next hop. openRequest overwrites both members without closing
    // them, so this must run before openRequest is called again; the destructor's second call
    // finds null and does nothing.
    void closeRequest()
    {
        closeHandle(request);
        closeHandle(connection);
    }
    ~Handles()
    {
        closeRequest();
        closeHandle(session);
    }
};

constexpr win::DWORD readPiece = 4096;
// As many redirects as the platform itself follows by default.
constexpr int redirectLimit = 10;
// Longer Location values are not followed.
constexpr win::DWORD locationCapacity = 4096;

bool keepsMethodAndBody(std::uint32_t status) { return status == 307 || status == 308; }

// Each handle is stored in HANDLES at once, so a failure halfway needs no clean-up here.
// runRequest reports false from any step as NoObjects.
bool openRequest(Handles& handles, const RequestTarget& target, const RequestPlan& plan, int timeoutMs)
{
    handles.connection = win::WinHttpConnect(handles.session, target.host.c_str(), target.port, 0);
    const std::u16string verb = toUtf16(plan.verb);
    if (handles.connection)
        handles.request = win::WinHttpOpenRequest(handles.connection, verb.c_str(), target.path.c_str(), nullptr,
                                                  win::WINHTTP_NO_REFERER, win::WINHTTP_DEFAULT_ACCEPT_TYPES,
                                                  target.secure ? win::WINHTTP_FLAG_SECURE : 0);
    if (!handles.request)
        return false;
    if (plan.redirects == RedirectRule::SameHostKeeps) {
        // Has to be set before sending: otherwise WinHTTP follows the redirect itself and
        // followedTarget does not get to judge the 307 or 308.
        win::DWORD off = win::WINHTTP_DISABLE_REDIRECTS;
        if (!win::WinHttpSetOption(handles.request, win::WINHTTP_OPTION_DISABLE_FEATURE, &off, sizeof off))
            return false;
    }
    return !plan.wholeBound || platform::net::boundWholeRequest(handles.request, timeoutMs);
}

bool sendAndReceive(win::HINTERNET request, const RequestPlan& plan)
{
    // The whole body goes out in the one send call, so its length is passed both as the data's and
    // as the total. A null or empty body becomes no data with length 0. The header length of -1
    // lets WinHTTP count the zero-terminated text.
    const std::string* body = plan.body;
    const auto bodyLength = static_cast<win::DWORD>(body ? body->size() : 0);
    void* bodyBytes = body && !body->empty() ? const_cast<char*>(body->data()) : win::WINHTTP_NO_REQUEST_DATA;
    return win::WinHttpSendRequest(request, plan.headers, plan.headers ? win::DWORD(-1) : 0, bodyBytes, bodyLength,
                                   bodyLength, 0) &&
           win::WinHttpReceiveResponse(request, nullptr);
}

std::uint32_t statusOf(win::HINTERNET request)
{
    win::DWORD status = 0;
    win::DWORD statusSize = sizeof status;
    win::WinHttpQueryHeaders(request, win::WINHTTP_QUERY_STATUS_CODE | win::WINHTTP_QUERY_FLAG_NUMBER,
                             win::WINHTTP_HEADER_NAME_BY_INDEX, &status, &statusSize, win::WINHTTP_NO_HEADER_INDEX);
    return status;
}

std::u16string locationOf(win::HINTERNET request)
{
    win::WCHAR location[locationCapacity] = {};
    // Goes in as the buffer's size in bytes and comes back as the value's length in bytes without
    // the closing zero, hence the division below. A value that does not fit fails the query, and
    // the empty result then stops the redirect.
    win::DWORD bytes = sizeof location;
    if (!win::WinHttpQueryHeaders(request, win::WINHTTP_QUERY_LOCATION, win::WINHTTP_HEADER_NAME_BY_INDEX, location,
                                  &bytes, win::WINHTTP_NO_HEADER_INDEX))
        return {};
    return std::u16string(location, bytes / sizeof(win::WCHAR));
}

std::string readBody(win::HINTERNET request, std::size_t limit)
{
    std::string body;
    char piece[readPiece];
    // The limit is checked between pieces, so the body can pass it by up to 4095 bytes: with a
    // limit of 5000, two full pieces give 8192. A failed read ends the loop as the end of the
    // answer does and keeps what has arrived.
    while (body.size() < limit) {
        win::DWORD read = 0;
        if (!win::WinHttpReadData(request, piece, readPiece, &read) || read == 0)
            break;
        body.append(piece, read);
    }
    return body;
}

// The next place to send the same request to, when the answer asks for one that may be followed.
std::optional<RequestTarget> followedTarget(win::HINTERNET request, std::uint32_t status, const RequestTarget& from,
                                            const RequestPlan& plan)
{
    if (plan.redirects != RedirectRule::SameHostKeeps || !keepsMethodAndBody(status))
        return std::nullopt;
    return sameHostRedirect(from, locationOf(request));
}

}  // namespace

RequestOutcome runRequest(const std::string& address, const std::string& version, int timeoutMs, const RequestPlan& plan)
{
    RequestOutcome outcome;
    std::optional<RequestTarget> target = splitAddress(toUtf16(address));
    if (!target)
        return outcome;

    const std::u16string agent = toUtf16("CorvelaneVideo/" + version);
    Handles handles;
    handles.session = win::WinHttpOpen(agent.c_str(), win::WINHTTP_ACCESS_TYPE_AUTOMATIC_PROXY, win::WINHTTP_NO_PROXY_NAME,
                                       win::WINHTTP_NO_PROXY_BYPASS, 0);
    if (!handles.session) {
        outcome.stop = RequestStop::NoSession;
        return outcome;
    }
    // Set before any request exists, because handles opened from the session take over its
    // time-outs.
    win::WinHttpSetTimeouts(handles.session, timeoutMs, timeoutMs, timeoutMs, timeoutMs);

    // Hops 0 to 9 may lead on, so at most eleven requests are sent; a 307 in answer to the
    // eleventh is returned as final.
    for (int hop = 0;; ++hop) {
        if (!openRequest(handles, *target, plan, timeoutMs)) {
            outcome.stop = RequestStop::NoObjects;
            return outcome;
        }
        if (!sendAndReceive(handles.request, plan)) {
            outcome.stop = RequestStop::SendFailed;
            return outcome;
        }
        // When a later hop fails, stop changes but status still holds the 307 or 308 before it, so
        // stop has to be read first.
        outcome.stop = RequestStop::Answered;
        outcome.status = statusOf(handles.request);
        std::optional<RequestTarget> next =
            hop < redirectLimit ? followedTarget(handles.request, outcome.status, *target, plan) : std::nullopt;
        if (!next)
            break;
        handles.closeRequest();
        target = std::move(next);
    }
    outcome.body = readBody(handles.request, plan.bodyLimit);
    return outcome;
}

}  // namespace CorvelaneVideo::detail
