// Where one request of the report upload or the update check goes: an address split by
// WinHttpCrackUrl, and the rule for following a redirect of a POST by hand. Pure apart from the
// split (which the network layer's seam may log); any thread.
#pragma once

#include "platform/net/WinHttp.h"

#include <optional>
#include <string>

namespace CorvelaneVideo::detail {

struct RequestTarget {
    std::u16string host;  // at most 255 characters
    std::u16string path;  // at most 2047 characters, the query included
    win::INTERNET_PORT port = 0;
    bool secure = false;
};

// Nothing when ADDRESS is no absolute http or https address whose parts fit.
std::optional<RequestTarget> splitAddress(const std::u16string& address);

// Where a 307 or 308 answer to a request to FROM may be followed with the same method and body:
// LOCATION (absolute, without a scheme, or a path, resolved against FROM) on the same host name,
// from http to https allowed, never from https to http. Nothing when it may not be followed.
std::optional<RequestTarget> sameHostRedirect(const RequestTarget& from, const std::u16string& location);

}  // namespace CorvelaneVideo::detail
