// Sending a problem report to the maker's report server: one HTTP POST of the text. sendReport
// blocks for the whole exchange and runs only on a worker thread; reportServerUrl reads the
// environment and may run on any thread.
#pragma once

#include <cstdint>
#include <string>

namespace CorvelaneVideo {

struct SendResult {
    bool ok = false;
    std::uint32_t status = 0;  // 0 when no answer arrived
    std::string message;       // an English sentence for the user
};

// CORVELANE_REPORT_URL when set and not empty, else the built-in address.
std::string reportServerUrl();

// TIMEOUT_MS bounds each waiting step (resolving, connecting, sending, receiving). Sent means a
// status from 200 to 299, or 303; only 307 and 308 to the same host are followed (http to https
// included), with the method and the text unchanged; any other redirect is a failure.
SendResult sendReport(const std::string& address, const std::string& body, const std::string& version, int timeoutMs);

}  // namespace CorvelaneVideo
