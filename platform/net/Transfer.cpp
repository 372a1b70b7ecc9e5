/*
 * Carries one HTTP request through a libcurl multi handle, on the thread of whoever calls it. The
 * constructor sets the options, then send, receiveHeaders and read each run the same loop, drive,
 * until their own stage is reached. While drive runs, libcurl calls back into onHeader, onBody and
 * onProgress, which record status, held body bytes and the time of the last progress. The loop
 * reads those fields to decide whether to go on, stop or report an error. A Transfer is used once,
 * in that order of calls.
 */
#include "platform/net/detail/Transfer.h"

#include "platform/net/Net.h"
#include "platform/net/WinHttp.h"
#include "platform/net/detail/NetSeam.h"

#include <algorithm>
#include <cstring>
#include <curl/curl.h>

namespace platform::net {

using namespace win;

namespace {

// Body bytes held unread before the transfer pauses: memory stays bounded however much the
// server sends.
constexpr std::size_t bodyHoldLimit = 256 * 1024;
// The longest single sleep in drive, and so roughly how late a quit or an expired limit is noticed
// while the network is silent.
constexpr int pollMilliseconds = 50;

CURL* easyOf(void* p) { return static_cast<CURL*>(p); }
CURLM* multiOf(void* p) { return static_cast<CURLM*>(p); }

std::size_t headerCallback(char* data, std::size_t size, std::size_t count, void* self)
{
    // Any other count than the one handed in ends the transfer.
    return static_cast<Transfer*>(self)->onHeader(data, size * count) ? size * count : 0;
}

std::size_t bodyCallback(char* data, std::size_t size, std::size_t count, void* self)
{
    return static_cast<Transfer*>(self)->onBody(data, size * count);
}

// Returning 0 lets the transfer go on; libcurl treats other values as a request to abort.
int progressCallback(void* self, curl_off_t, curl_off_t downloaded, curl_off_t, curl_off_t uploaded)
{
    static_cast<Transfer*>(self)->onProgress(downloaded, uploaded);
    return 0;
}

bool startsWithIgnoringCase(const std::string& text, const char* prefix)
{
    const std::size_t n = std::strlen(prefix);
    return text.size() >= n && strncasecmp(text.c_str(), prefix, n) == 0;
}

bool hasHeader(const std::vector<std::string>& headers, const char* name)
{
    return std::any_of(headers.begin(), headers.end(),
                       [&](const std::string& h) { return startsWithIgnoringCase(h, name); });
}

// Takes the text after the first colon without the blanks and line end around it: "Location: /a
// \r\n" gives "/a". A line without a colon gives an empty string.
std::string headerValue(const std::string& line)
{
    std::size_t start = line.find(':');
    start = start == std::string::npos ? line.size() : start + 1;
    std::size_t end = line.size();
    while (start < end && (line[start] == ' ' || line[start] == '\t'))
        ++start;
    while (end > start && (line[end - 1] == '\r' || line[end - 1] == '\n' || line[end - 1] == ' ' ||
                           line[end - 1] == '\t'))
        --end;
    return line.substr(start, end - start);
}

// The scheme a Location leads to; a relative one keeps the current scheme.
bool leadsToSecure(const std::string& location, bool secureNow)
{
    if (startsWithIgnoringCase(location, "https:"))
        return true;
    if (startsWithIgnoringCase(location, "http:"))
        return false;
    return secureNow;
}

}  // namespace

// hopSecure_ is read from setup_, so setup_ has to be declared before it in the class: members are
// initialised in declaration order, whatever is written here.
Transfer::Transfer(TransferSetup setup) : setup_(std::move(setup)), hopSecure_(setup_.secure)
{
    easy_ = curl_easy_init();
    multi_ = curl_multi_init();
    CURL* e = easyOf(easy_);
    // A constructor has no result to return, so the failed allocation is reported by send.
    if (!e || !multi_)
        return;
    curl_easy_setopt(e, CURLOPT_URL, setup_.url.c_str());
    // The allowed protocols bound the redirects too, so both schemes stay allowed: the address
    // itself was built from the cracked parts.
    curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
    // Redirects are followed as WinHTTP does by default (http up to https included), but never
    // from https down to http: onHeader refuses that at any hop, this at the first.
    curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, setup_.followRedirects ? 1L : 0L);
    // One redirect more ends the transfer with CURLE_TOO_MANY_REDIRECTS, which drive turns into an
    // ordinary answer carrying the redirect's status.
    curl_easy_setopt(e, CURLOPT_MAXREDIRS, 10L);
    curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, setup_.secure ? "https" : "http,https");
    curl_easy_setopt(e, CURLOPT_HTTP_VERSION, long(CURL_HTTP_VERSION_1_1));
    // This names the lowest version accepted, not the one version used.
    curl_easy_setopt(e, CURLOPT_SSLVERSION, long(CURL_SSLVERSION_TLSv1_2));
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
    // The value 2 demands that the certificate match the host name.
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
    if (const std::string ca = seamCaFile(); !ca.empty())
        curl_easy_setopt(e, CURLOPT_CAINFO, ca.c_str());
    // Keeps libcurl from using signals, which do not mix with requests on several threads.
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    // Stops libcurl from folding "/../" and "/./", so the server sees the path the caller gave.
    curl_easy_setopt(e, CURLOPT_PATH_AS_IS, 1L);
    curl_easy_setopt(e, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
    curl_easy_setopt(e, CURLOPT_USERAGENT, setup_.userAgent.c_str());
    curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, long(setup_.connectLimit.count()));

    // Only the caller's headers go out: curl's own Accept and Expect are taken away, and so is its
    // form content type when the caller names none.
    curl_slist* list = nullptr;
    for (const std::string& header : setup_.headers)
        list = curl_slist_append(list, header.c_str());
    // A header name with nothing after the colon tells libcurl to leave that header out.
    list = curl_slist_append(list, "Accept:");
    list = curl_slist_append(list, "Expect:");
    if (setup_.post && !hasHeader(setup_.headers, "content-type:"))
        list = curl_slist_append(list, "Content-Type:");
    // libcurl keeps the pointer and does not copy the list, so it has to live as long as the easy
    // handle.
    headerList_ = list;
    curl_easy_setopt(e, CURLOPT_HTTPHEADER, list);

    if (setup_.post) {
        curl_easy_setopt(e, CURLOPT_POST, 1L);
        // The explicit size lets the body contain zero bytes; without it libcurl would measure the
        // data with strlen.
        curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(setup_.body.size()));
        // The bytes are not copied by libcurl: setup_.body must neither change nor move until the
        // transfer is over.
        curl_easy_setopt(e, CURLOPT_POSTFIELDS, setup_.body.data());
    } else {
        curl_easy_setopt(e, CURLOPT_HTTPGET, 1L);
    }
    curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, headerCallback);
    curl_easy_setopt(e, CURLOPT_HEADERDATA, this);
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, bodyCallback);
    curl_easy_setopt(e, CURLOPT_WRITEDATA, this);
    curl_easy_setopt(e, CURLOPT_XFERINFOFUNCTION, progressCallback);
    curl_easy_setopt(e, CURLOPT_XFERINFODATA, this);
    // Despite its name, 0 is what switches the progress callback on.
    curl_easy_setopt(e, CURLOPT_NOPROGRESS, 0L);
}

// The order matters: the easy handle leaves the multi handle before either is cleaned up, and the
// header list goes last because the easy handle refers to it.
Transfer::~Transfer()
{
    if (started_)
        curl_multi_remove_handle(multiOf(multi_), easyOf(easy_));
    curl_easy_cleanup(easyOf(easy_));
    curl_multi_cleanup(multiOf(multi_));
    curl_slist_free_all(static_cast<curl_slist*>(headerList_));
}

DWORD Transfer::send()
{
    if (!easy_ || !multi_)
        return ERROR_NOT_ENOUGH_MEMORY;
    if (started_)
        return ERROR_WINHTTP_INCORRECT_HANDLE_STATE;
    // Set before the handle is added, so a send that fails cannot be tried again on the same
    // object.
    started_ = true;
    // The idle clock and the whole limit both start here, so time between construction and sending
    // does not count.
    lastProgress_ = std::chrono::steady_clock::now();
    if (setup_.wholeLimit)
        wholeDeadline_ = lastProgress_ + *setup_.wholeLimit;
    if (curl_multi_add_handle(multiOf(multi_), easyOf(easy_)) != CURLM_OK)
        return ERROR_WINHTTP_CONNECTION_ERROR;
    return drive(Until::Sent);
}

DWORD Transfer::receiveHeaders()
{
    if (!started_)
        return ERROR_WINHTTP_INCORRECT_HANDLE_STATE;
    return drive(Until::Headers);
}

// Hands out held bytes first and drives the network just when none are left, so it may return
// fewer than asked for. Success with read at 0, for a nonzero toRead, means the body has ended.
DWORD Transfer::read(void* buffer, DWORD toRead, DWORD& read)
{
    read = 0;
    if (!headersDone_)
        return ERROR_WINHTTP_INCORRECT_HANDLE_STATE;
    if (bodyRead_ == body_.size()) {
        body_.clear();
        bodyRead_ = 0;
        if (paused_) {
            // Cleared before the call, because libcurl may deliver the waiting data from inside
            // curl_easy_pause and onBody may then set it again. The buffer was emptied above so
            // that this delivery finds room.
            paused_ = false;
            curl_easy_pause(easyOf(easy_), CURLPAUSE_CONT);
        }
        if (const DWORD error = drive(Until::Body))
            return error;
    }
    read = static_cast<DWORD>(std::min<std::size_t>(toRead, body_.size() - bodyRead_));
    std::memcpy(buffer, body_.data() + bodyRead_, read);
    bodyRead_ += read;
    return ERROR_SUCCESS;
}

bool Transfer::reached(Until until) const
{
    switch (until) {
    case Until::Sent:
        // A server may answer before it has taken the whole body, so finished headers also end the
        // sending stage.
        return uploadDone_ || headersDone_;
    case Until::Headers:
        return headersDone_;
    case Until::Body:
        return bodyRead_ < body_.size();
    }
    return false;
}

std::chrono::milliseconds Transfer::currentLimit() const
{
    // Until the connection stands, both limits are added up: with 60 s to connect and 30 s to
    // send, 90 s may pass without progress.
    if (!connected_)
        return setup_.connectLimit + setup_.sendLimit;
    return uploadDone_ ? setup_.receiveLimit : setup_.sendLimit;
}

// Returns ERROR_SUCCESS once the stage is reached. A finished transfer is looked at before
// quitting and the limits, so a result that has already arrived is still reported as such.
DWORD Transfer::drive(Until until)
{
    CURLM* multi = multiOf(multi_);
    while (!reached(until)) {
        if (finished_) {
            // A redirect that was not followed (to http, one too many, or one curl passed over)
            // leaves its own answer.
            const bool redirectPending = pendingStatus_ / 100 == 3 && !pendingLocation_.empty();
            if (until != Until::Body && redirectPending &&
                (result_ == CURLE_UNSUPPORTED_PROTOCOL || result_ == CURLE_TOO_MANY_REDIRECTS ||
                 result_ == CURLE_OK)) {
                // The last header block was held back as a hop to follow; since no further answer
                // came, it is promoted to the final one and the loop test then succeeds.
                location_ = pendingLocation_;
                status_ = pendingStatus_;
                headersDone_ = true;
                continue;
            }
            // A clean end while waiting for body bytes is the normal end of the body; while
            // waiting for headers it means that no final answer came.
            return until == Until::Body && result_ == CURLE_OK ? ERROR_SUCCESS : errorOfResult();
        }
        if (quitting())
            return ERROR_WINHTTP_OPERATION_CANCELLED;
        const auto now = std::chrono::steady_clock::now();
        if (now - lastProgress_ > currentLimit() || (wholeDeadline_ && now >= *wholeDeadline_))
            return ERROR_WINHTTP_TIMEOUT;
        int running = 0;
        curl_multi_perform(multi, &running);
        if (!connected_) {
            curl_off_t pretransfer = 0;
            // This time turns positive once name lookup, connection and TLS handshake are done.
            // The idle clock restarts there, so the shorter send or receive limit does not inherit
            // the time spent connecting.
            if (curl_easy_getinfo(easyOf(easy_), CURLINFO_PRETRANSFER_TIME_T, &pretransfer) == CURLE_OK &&
                pretransfer > 0) {
                connected_ = true;
                lastProgress_ = std::chrono::steady_clock::now();
            }
        }
        // With an empty body this holds as soon as the connection stands, so a GET moves straight
        // on to the receive limit.
        if (connected_ && uploaded_ >= static_cast<long long>(setup_.body.size()))
            uploadDone_ = true;
        int queued = 0;
        while (CURLMsg* message = curl_multi_info_read(multi, &queued)) {
            if (message->msg == CURLMSG_DONE) {
                finished_ = true;
                result_ = message->data.result;
            }
        }
        // Sleeps just when there is nothing to hand back; otherwise the data would wait for no
        // reason.
        if (!reached(until) && !finished_)
            curl_multi_poll(multi, nullptr, 0, pollMilliseconds, nullptr);
    }
    return ERROR_SUCCESS;
}

DWORD Transfer::errorOfResult() const
{
    switch (result_) {
    case CURLE_OK:
        return ERROR_WINHTTP_INVALID_SERVER_RESPONSE;  // ended without a final answer
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
        return ERROR_WINHTTP_NAME_NOT_RESOLVED;
    case CURLE_COULDNT_CONNECT:
        return ERROR_WINHTTP_CANNOT_CONNECT;
    case CURLE_OPERATION_TIMEDOUT:
        return ERROR_WINHTTP_TIMEOUT;
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
        return ERROR_WINHTTP_SECURE_FAILURE;
    case CURLE_WEIRD_SERVER_REPLY:
        return ERROR_WINHTTP_INVALID_SERVER_RESPONSE;
    default:
        return ERROR_WINHTTP_CONNECTION_ERROR;
    }
}

// Called for each header line of every answer, including interim answers and redirects. Values
// gather in the pending fields and become final at the blank line that ends the last block.
// Returning false ends the transfer.
bool Transfer::onHeader(const char* data, std::size_t size)
{
    lastProgress_ = std::chrono::steady_clock::now();
    const std::string line(data, size);
    if (startsWithIgnoringCase(line, "HTTP/")) {
        const std::size_t space = line.find(' ');
        // "HTTP/1.1 302 Found" gives 302: reading starts after the first space and stops at the
        // first non-digit. The bound of 1000 keeps a long run of digits from overflowing.
        pendingStatus_ = 0;
        for (std::size_t i = space == std::string::npos ? line.size() : space + 1;
             i < line.size() && line[i] >= '0' && line[i] <= '9' && pendingStatus_ < 1000; ++i)
            pendingStatus_ = pendingStatus_ * 10 + DWORD(line[i] - '0');
        // A new status line starts a new block, so a Location from the previous hop must not carry
        // over.
        pendingLocation_.clear();
    } else if (startsWithIgnoringCase(line, "location:")) {
        pendingLocation_ = headerValue(line);
    } else if (line == "\r\n" || line == "\n") {
        const bool interim = pendingStatus_ >= 100 && pendingStatus_ < 200;
        const bool redirect = pendingStatus_ / 100 == 3 && !pendingLocation_.empty();
        const bool follow = redirect && setup_.followRedirects;
        // Judged against the current hop, not the first address: http to https to http is refused
        // at the second redirect.
        const bool downgrade = follow && hopSecure_ && !leadsToSecure(pendingLocation_, hopSecure_);
        // A 1xx answer is followed by the real one, so its blank line finishes nothing.
        if (interim)
            return true;
        if (follow && !downgrade) {
            hopSecure_ = leadsToSecure(pendingLocation_, hopSecure_);
            return true;
        }
        status_ = pendingStatus_;
        location_ = pendingLocation_;
        headersDone_ = true;
        // On a downgrade the redirect itself becomes the answer, with its status and location, and
        // false stops libcurl from following it.
        return !downgrade;
    }
    return true;
}

std::size_t Transfer::onBody(const char* data, std::size_t size)
{
    lastProgress_ = std::chrono::steady_clock::now();
    // The test precedes the append, so the held bytes can exceed the limit by up to one block. On
    // a pause libcurl keeps this block and delivers it again later, so nothing of it may be stored
    // now.
    if (body_.size() - bodyRead_ >= bodyHoldLimit) {
        paused_ = true;
        return CURL_WRITEFUNC_PAUSE;
    }
    body_.append(data, size);
    return size;
}

void Transfer::onProgress(long long downloaded, long long uploaded)
{
    // libcurl calls this even when nothing moves; counting each call as progress would keep the
    // idle limit from expiring.
    if (downloaded != downloaded_ || uploaded != uploaded_)
        lastProgress_ = std::chrono::steady_clock::now();
    downloaded_ = downloaded;
    uploaded_ = uploaded;
}

}  // namespace platform::net
