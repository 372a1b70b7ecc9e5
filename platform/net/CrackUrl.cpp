/*
 * Splits an http or https address into scheme, host, port and path for the callers of the
 * WinHTTP-style layer. The text is cut from left to right: the scheme up to the first colon, the
 * authority up to the first slash, question mark or hash, then the path with its query. Each piece
 * is checked before anything is written to the caller's buffers. A refusal returns FALSE with the
 * reason in SetLastError.
 */
#include "platform/net/WinHttp.h"

#include "platform/net/detail/NetSeam.h"
#include "platform/text/Unicode.h"

#include <algorithm>
#include <string>
#include <string_view>

namespace win {

namespace {

using Text = std::u16string_view;

// Folds ASCII letters and nothing else, so the result does not depend on the locale.
char16_t lower(char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c - u'A' + u'a') : c; }

bool equalsIgnoringCase(Text a, Text b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                              [](char16_t x, char16_t y) { return lower(x) == lower(y); });
}

// A host name or address literal: no blank, control, separator or quoting character, so the
// name cannot change what the request line or the connection means.
bool isHostCharacter(char16_t c)
{
    if (c <= 0x20 || c == 0x7F)
        return false;
    return Text(u"\\/?#@:[]%\"<>^`{|}").find(c) == Text::npos;
}

// Checks the brackets and the alphabet, not the grammar: "[::1]" passes, and so would "[1]". The
// size test comes first, so front and back are not called on an empty view.
bool isAddressLiteral(Text host)
{
    if (host.size() < 3 || host.front() != u'[' || host.back() != u']')
        return false;
    return std::all_of(host.begin() + 1, host.end() - 1, [](char16_t c) {
        return (c >= u'0' && c <= u'9') || (lower(c) >= u'a' && lower(c) <= u'f') || c == u':' || c == u'.';
    });
}

bool parsePort(Text digits, INTERNET_PORT& port)
{
    // Five digits at most keep the sum at 99999 or less, so it cannot overflow before the range
    // test. Leading zeros count as digits: "00080" gives 80, "000080" is refused.
    if (digits.empty() || digits.size() > 5)
        return false;
    unsigned value = 0;
    for (char16_t c : digits) {
        if (c < u'0' || c > u'9')
            return false;
        value = value * 10 + unsigned(c - u'0');
    }
    if (value == 0 || value > 65535)
        return false;
    port = static_cast<INTERNET_PORT>(value);
    return true;
}

bool copyComponent(Text value, LPWSTR buffer, DWORD& length)
{
    if (!buffer)
        return true;
    // On entry length is the buffer's room in characters, terminator included; on success it
    // becomes the text's length without it. "https" needs 6 and reports 5. When the room is too
    // small, length stays as it was.
    if (value.size() + 1 > length) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return false;
    }
    std::copy(value.begin(), value.end(), buffer);
    buffer[value.size()] = 0;
    length = static_cast<DWORD>(value.size());
    return true;
}

BOOL fail(DWORD error)
{
    SetLastError(error);
    return FALSE;
}

}  // namespace

BOOL WinHttpCrackUrl(LPCWSTR url, DWORD urlLength, DWORD /*flags*/, URL_COMPONENTS* components)
{
    if (!url || !components)
        return fail(ERROR_INVALID_PARAMETER);
    // A length of 0 means the text is null-terminated.
    const Text text = urlLength ? Text(url, urlLength) : Text(url);
    if (auto error = platform::net::enterNetCall("WinHttpCrackUrl", [&] { return platform::utf16ToUtf8(text); }))
        return fail(*error);
    if (std::any_of(text.begin(), text.end(), [](char16_t c) { return c < 0x20 || c == 0x7F; }))
        return fail(ERROR_WINHTTP_INVALID_URL);

    const std::size_t colon = text.find(u':');
    if (colon == Text::npos || colon == 0)
        return fail(ERROR_WINHTTP_UNRECOGNIZED_SCHEME);
    const Text scheme = text.substr(0, colon);
    INTERNET_SCHEME number = 0;
    if (equalsIgnoringCase(scheme, u"http"))
        number = INTERNET_SCHEME_HTTP;
    else if (equalsIgnoringCase(scheme, u"https"))
        number = INTERNET_SCHEME_HTTPS;
    else
        return fail(ERROR_WINHTTP_UNRECOGNIZED_SCHEME);
    if (text.substr(colon + 1, 2) != u"//")
        return fail(ERROR_WINHTTP_INVALID_URL);

    const Text rest = text.substr(colon + 3);
    const std::size_t authorityEnd = std::min(rest.find_first_of(u"/?#"), rest.size());
    Text authority = rest.substr(0, authorityEnd);
    Text path = rest.substr(authorityEnd);
    // The fragment is dropped here, while a query stays part of the path.
    path = path.substr(0, std::min(path.find(u'#'), path.size()));

    // User information is never sent: the name and password are cut off here.
    if (const std::size_t at = authority.rfind(u'@'); at != Text::npos)
        authority = authority.substr(at + 1);
    // A bracketed literal has colons of its own, so its port is looked for after the closing
    // bracket. In "[::1]:8080" the match is at 4, the bracket is added back to give a host of 5
    // characters, and the digits start at 6.
    const std::size_t portColon =
        authority.empty() || authority.front() != u'[' ? authority.find(u':') : authority.find(u"]:");
    Text host = authority.substr(0, portColon == Text::npos ? authority.size()
                                                             : portColon + (authority.front() == u'[' ? 1 : 0));
    INTERNET_PORT port = number == INTERNET_SCHEME_HTTPS ? INTERNET_DEFAULT_HTTPS_PORT : INTERNET_DEFAULT_HTTP_PORT;
    if (host.size() < authority.size()) {
        const Text digits = authority.substr(host.size() + 1);
        // A colon with nothing after it is accepted and keeps the scheme's default port.
        if (!digits.empty() && !parsePort(digits, port))
            return fail(ERROR_WINHTTP_INVALID_URL);
    }
    const bool hostOk = isAddressLiteral(host) ||
                        (!host.empty() && std::all_of(host.begin(), host.end(), isHostCharacter));
    if (!hostOk)
        return fail(ERROR_WINHTTP_INVALID_URL);
    const std::u16string fullPath = path.empty() || path.front() != u'/' ? u"/" + std::u16string(path) : std::u16string(path);

    // copyComponent has already set the error. Components copied before the failing one stay
    // written.
    if (!copyComponent(scheme, components->lpszScheme, components->dwSchemeLength) ||
        !copyComponent(host, components->lpszHostName, components->dwHostNameLength) ||
        !copyComponent(fullPath, components->lpszUrlPath, components->dwUrlPathLength))
        return FALSE;
    components->nScheme = number;
    components->nPort = port;
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}

}  // namespace win
