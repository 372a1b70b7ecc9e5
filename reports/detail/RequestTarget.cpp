/*
 * Turns address text into the host, path, port and scheme a request needs, and decides whether a
 * redirect may be followed. For a redirect, the Location text is first made absolute against the
 * address that was asked, then split like any other address, and only the split parts are compared
 * with the old ones.
 */
#include "reports/detail/RequestTarget.h"

#include <algorithm>

namespace CorvelaneVideo::detail {

namespace {

constexpr win::DWORD hostCapacity = 256;
constexpr win::DWORD pathCapacity = 2048;

char16_t lower(char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c - u'A' + u'a') : c; }

// The sizes are compared first because std::equal takes its length from A alone and would read
// past a shorter B.
bool sameHostName(const std::u16string& a, const std::u16string& b)
{
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char16_t x, char16_t y) { return lower(x) == lower(y); });
}

std::u16string origin(const RequestTarget& target)
{
    std::u16string text = target.secure ? u"https://" : u"http://";
    text += target.host;
    text += u':';
    for (char ch : std::to_string(target.port))
        text += char16_t(ch);
    return text;
}

bool hasScheme(const std::u16string& location)
{
    // A colon counts only before the first slash, question mark or hash: "a/b:c" has its slash at
    // 1 and its colon at 3, so it is a path. When none of the three occurs, npos is larger than
    // any colon's place.
    const std::size_t colon = location.find(u':');
    return colon != std::u16string::npos && colon < location.find_first_of(u"/?#");
}

// The absolute address LOCATION stands for, read from FROM as a browser would.
std::u16string resolve(const RequestTarget& from, const std::u16string& location)
{
    if (hasScheme(location))
        return location;
    if (location.rfind(u"//", 0) == 0)
        return (from.secure ? u"https:" : u"http:") + location;
    if (location.rfind(u"/", 0) == 0)
        return origin(from) + location;
    // The query goes first, or a slash inside it would count as the last one: "/a/b?x=c/d" with
    // the location "up" gives "/a/up".
    const std::u16string path = from.path.substr(0, from.path.find_first_of(u"?#"));
    return origin(from) + path.substr(0, path.rfind(u'/') + 1) + location;
}

}  // namespace

std::optional<RequestTarget> splitAddress(const std::u16string& address)
{
    win::WCHAR host[hostCapacity] = {};
    win::WCHAR path[pathCapacity] = {};
    win::URL_COMPONENTS parts;
    parts.dwStructSize = sizeof parts;
    parts.lpszHostName = host;
    parts.dwHostNameLength = hostCapacity;
    parts.lpszUrlPath = path;
    parts.dwUrlPathLength = pathCapacity;
    if (!win::WinHttpCrackUrl(address.c_str(), 0, 0, &parts))
        return std::nullopt;
    RequestTarget target;
    target.host.assign(host, parts.dwHostNameLength);
    target.path.assign(path, parts.dwUrlPathLength);
    target.port = parts.nPort;
    target.secure = parts.nScheme == win::INTERNET_SCHEME_HTTPS;
    return target;
}

std::optional<RequestTarget> sameHostRedirect(const RequestTarget& from, const std::u16string& location)
{
    // An empty text would otherwise resolve to the old path's folder and send the body there.
    if (location.empty())
        return std::nullopt;
    std::optional<RequestTarget> to = splitAddress(resolve(from, location));
    if (!to || !sameHostName(to->host, from.host) || (from.secure && !to->secure))
        return std::nullopt;
    return to;
}

}  // namespace CorvelaneVideo::detail
