// One request's exchange over libcurl's multi interface, driven step by step by the WinHTTP
// calls of the thread that owns the request. Each wait is bounded by its own deadline, and by
// the whole request's when one is set, and ends early when the layer quits.
#pragma once

#include "platform/text/WinTypes.h"

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace platform::net {

struct TransferSetup {
    std::string url;  // scheme://host:port/path, built from the cracked parts only
    bool secure = false;
    bool post = false;
    std::string userAgent;
    std::vector<std::string> headers;  // "Name: value"
    std::string body;
    std::chrono::milliseconds connectLimit{60000};  // name resolution, connection and handshake
    std::chrono::milliseconds sendLimit{30000};
    std::chrono::milliseconds receiveLimit{30000};
    // From the start of the send to the last read, when set.
    std::optional<std::chrono::milliseconds> wholeLimit;
    // Off: a redirect answer is the final answer, for the caller to look at.
    bool followRedirects = true;
};

class Transfer {
public:
    explicit Transfer(TransferSetup setup);
    ~Transfer();
    Transfer(const Transfer&) = delete;
    Transfer& operator=(const Transfer&) = delete;

    // Each returns ERROR_SUCCESS or the WinHTTP error that ended the exchange.
    win::DWORD send();
    win::DWORD receiveHeaders();
    win::DWORD read(void* buffer, win::DWORD toRead, win::DWORD& read);

    win::DWORD status() const { return status_; }
    // The final answer's Location header, empty when it has none.
    const std::string& location() const { return location_; }

    // libcurl's callbacks.
    // False ends the transfer: the answer just read is final, a redirect it asks for is refused.
    bool onHeader(const char* data, std::size_t size);
    std::size_t onBody(const char* data, std::size_t size);
    void onProgress(long long downloaded, long long uploaded);

private:
    enum class Until { Sent, Headers, Body };
    win::DWORD drive(Until until);
    bool reached(Until until) const;
    win::DWORD errorOfResult() const;
    std::chrono::milliseconds currentLimit() const;

    void* easy_ = nullptr;
    void* multi_ = nullptr;
    void* headerList_ = nullptr;
    TransferSetup setup_;
    bool started_ = false;
    bool finished_ = false;
    int result_ = 0;  // the CURLcode once finished
    bool connected_ = false;
    bool uploadDone_ = false;
    bool headersDone_ = false;
    bool paused_ = false;
    win::DWORD status_ = 0;
    win::DWORD pendingStatus_ = 0;
    std::string pendingLocation_;
    std::string location_;
    bool hopSecure_ = false;  // the scheme of the address the current answer comes from
    long long uploaded_ = 0;
    long long downloaded_ = 0;
    std::string body_;
    std::size_t bodyRead_ = 0;
    std::chrono::steady_clock::time_point lastProgress_;
    std::optional<std::chrono::steady_clock::time_point> wholeDeadline_;
};

}  // namespace platform::net
