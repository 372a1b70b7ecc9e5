// The one HTTP exchange that the report upload and the update check share: split the address,
// open a session with the program's user agent and the caller's time-outs, make the connection
// and request, send, wait for the answer's status and, when asked, read the body; a POST follows
// its redirects itself, only where they keep the method and the body. Blocking; worker threads
// only. Every handle is closed before it returns.
#pragma once

#include <cstdint>
#include <string>

namespace CorvelaneVideo::detail {

enum class RequestStop {
    Answered,     // a status arrived
    BadAddress,   // the address could not be split
    NoSession,
    NoObjects,    // no connection or request object
    SendFailed,   // sending or waiting for the answer failed
};

struct RequestOutcome {
    RequestStop stop = RequestStop::BadAddress;
    std::uint32_t status = 0;
    std::string body;  // only when asked for
};

enum class RedirectRule {
    Platform,       // the network layer follows them, never from https to http
    SameHostKeeps,  // only 307 and 308 to the same host are followed, sending the body again;
                    // any other redirect answer is the final answer
};

struct RequestPlan {
    const char* verb = "GET";
    const char16_t* headers = nullptr;  // CR LF separated, or none
    const std::string* body = nullptr;
    std::size_t bodyLimit = 0;  // read the answer's body until it holds this many bytes; 0: not at all
    RedirectRule redirects = RedirectRule::Platform;
    // The time-out bounds the request as a whole (sending, the answer, every read), not only
    // each waiting step.
    bool wholeBound = false;
};

RequestOutcome runRequest(const std::string& address, const std::string& version, int timeoutMs, const RequestPlan& plan);

}  // namespace CorvelaneVideo::detail
