// Outside bytes as the Location of a 307 answer to a report. Invariants: a followed redirect
// stays on the report's host name (letter case aside), never steps down from https to http, and
// names a target that splits again into the same parts.
#include "reports/detail/RequestTarget.h"

#include "tests/fuzz/FuzzChecks.h"

#include "platform/text/Unicode.h"

#include <cstdint>
#include <string>

namespace {

using CorvelaneVideo::detail::RequestTarget;

bool sameHostName(const std::u16string& a, const std::u16string& b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const auto lower = [](char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c; };
        if (lower(a[i]) != lower(b[i]))
            return false;
    }
    return true;
}

std::u16string address(const RequestTarget& t)
{
    std::u16string text = t.secure ? u"https://" : u"http://";
    text += t.host + u":" + platform::utf8ToUtf16(std::to_string(t.port)) + t.path;
    return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using CorvelaneFuzz::require;
    const std::u16string location =
        platform::utf8ToUtf16(std::string_view(reinterpret_cast<const char*>(data), size));
    for (const char16_t* report : {u"https://maker.example/api/video-report", u"http://maker.example:8080/a/b?q=1"}) {
        const std::optional<RequestTarget> from = CorvelaneVideo::detail::splitAddress(report);
        require(from.has_value());
        const std::optional<RequestTarget> to = CorvelaneVideo::detail::sameHostRedirect(*from, location);
        if (!to)
            continue;
        require(sameHostName(to->host, from->host));
        require(to->secure || !from->secure);
        require(!to->path.empty() && to->path.front() == u'/' && to->path.size() < 2048);
        const std::optional<RequestTarget> again = CorvelaneVideo::detail::splitAddress(address(*to));
        require(again && again->host == to->host && again->path == to->path && again->port == to->port &&
                again->secure == to->secure);
    }
    return 0;
}
