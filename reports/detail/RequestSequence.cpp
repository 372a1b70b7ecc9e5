#include "reports/detail/RequestSequence.h"

#include "reports/TextConversion.h"

#include "platform/net/WinHttp.h"
#include "platform/text/Unicode.h"

namespace CorvelaneVideo::detail {

namespace {

std::u16string toUtf16(const std::string& utf8) { return platform::wideToUtf16(utf8ToWide(utf8)); }

// Closes the handles made so far, request first, then connection, then session.
struct Handles {
    win::HINTERNET session = nullptr;
    win::HINTERNET connection = nullptr;
    win::HINTERNET request = nullptr;
    ~Handles()
    {
        for (win::HINTERNET h : {request, connection, session}) {
            if (h)
                win::WinHttpCloseHandle(h);
        }
    }
};

constexpr win::DWORD readPiece = 4096;

}  // namespace

RequestOutcome runRequest(const std::string& address, const std::string& version, int timeoutMs, const RequestPlan& plan)
{
    RequestOutcome outcome;
    const std::u16string url = toUtf16(address);
    win::WCHAR host[256] = {};
    win::WCHAR path[2048] = {};
    win::URL_COMPONENTS parts;
    parts.dwStructSize = sizeof parts;
    parts.lpszHostName = host;
    parts.dwHostNameLength = 256;
    parts.lpszUrlPath = path;
    parts.dwUrlPathLength = 2048;
    if (!win::WinHttpCrackUrl(url.c_str(), 0, 0, &parts))
        return outcome;
    const bool secure = parts.nScheme == win::INTERNET_SCHEME_HTTPS;

    const std::u16string agent = toUtf16("CorvelaneVideo/" + version);
    Handles handles;
    handles.session = win::WinHttpOpen(agent.c_str(), win::WINHTTP_ACCESS_TYPE_AUTOMATIC_PROXY, win::WINHTTP_NO_PROXY_NAME,
                                       win::WINHTTP_NO_PROXY_BYPASS, 0);
    if (!handles.session) {
        outcome.stop = RequestStop::NoSession;
        return outcome;
    }
    win::WinHttpSetTimeouts(handles.session, timeoutMs, timeoutMs, timeoutMs, timeoutMs);

    handles.connection = win::WinHttpConnect(handles.session, host, parts.nPort, 0);
    const std::u16string verb = toUtf16(plan.verb);
    if (handles.connection)
        handles.request = win::WinHttpOpenRequest(handles.connection, verb.c_str(), path, nullptr, win::WINHTTP_NO_REFERER,
                                                  win::WINHTTP_DEFAULT_ACCEPT_TYPES, secure ? win::WINHTTP_FLAG_SECURE : 0);
    if (!handles.request) {
        outcome.stop = RequestStop::NoObjects;
        return outcome;
    }

    const std::string* body = plan.body;
    const auto bodyLength = static_cast<win::DWORD>(body ? body->size() : 0);
    void* bodyBytes = body && !body->empty() ? const_cast<char*>(body->data()) : win::WINHTTP_NO_REQUEST_DATA;
    if (!win::WinHttpSendRequest(handles.request, plan.headers, plan.headers ? win::DWORD(-1) : 0, bodyBytes, bodyLength,
                                 bodyLength, 0) ||
        !win::WinHttpReceiveResponse(handles.request, nullptr)) {
        outcome.stop = RequestStop::SendFailed;
        return outcome;
    }
    win::DWORD status = 0;
    win::DWORD statusSize = sizeof status;
    win::WinHttpQueryHeaders(handles.request, win::WINHTTP_QUERY_STATUS_CODE | win::WINHTTP_QUERY_FLAG_NUMBER,
                             win::WINHTTP_HEADER_NAME_BY_INDEX, &status, &statusSize, win::WINHTTP_NO_HEADER_INDEX);
    outcome.stop = RequestStop::Answered;
    outcome.status = status;

    char piece[readPiece];
    while (outcome.body.size() < plan.bodyLimit) {
        win::DWORD read = 0;
        if (!win::WinHttpReadData(handles.request, piece, readPiece, &read) || read == 0)
            break;
        outcome.body.append(piece, read);
    }
    return outcome;
}

}  // namespace CorvelaneVideo::detail
