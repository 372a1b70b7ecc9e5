/*
 * Fetches a small JSON text over HTTP and decides from it whether a newer version exists and which
 * address to offer. fetchUpdateManifest turns each failed request into a message and hands the
 * body of a 2xx answer to evaluateUpdateAnswer. That picks out two strings by name, compares the
 * versions as numbers and checks the download address. Nothing is kept between calls.
 */
#include "reports/UpdateCheck.h"

#include "reports/MakerSite.h"
#include "reports/detail/RequestSequence.h"

#include <cstdlib>
#include <string_view>

namespace CorvelaneVideo {

namespace {

// The body is read in 4096-byte pieces until it holds this many bytes or more.
constexpr std::size_t answerLimit = 65536;
constexpr std::size_t downloadUrlLimit = 300;

bool isJsonSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

std::string updateManifestUrl()
{
    const char* value = std::getenv("CORVELANE_UPDATE_URL");
    return value && *value ? std::string(value) : std::string(builtInManifestUrl);
}

// Not a full JSON parser: it takes the first quoted NAME followed by a colon and a string, at
// whatever depth. In {"a":"version","version":"1.2.0"} the first hit is followed by "}" or a comma
// rather than a colon, so the search goes on. An absent name and an empty value both give an empty
// string.
std::string jsonStringValue(const std::string& text, const std::string& name)
{
    const std::string key = "\"" + name + "\"";
    const std::string_view view(text);
    // One pass per candidate, each ending at the next quote: the scan stays linear in the text
    // however long a value or a run of blanks is.
    for (std::size_t at = view.find(key); at != std::string_view::npos; at = view.find(key, at + 1)) {
        std::size_t i = at + key.size();
        while (i < view.size() && isJsonSpace(view[i]))
            ++i;
        if (i >= view.size() || view[i] != ':')
            continue;
        ++i;
        while (i < view.size() && isJsonSpace(view[i]))
            ++i;
        if (i >= view.size() || view[i] != '"')
            continue;
        const std::size_t valueStart = ++i;
        // Escapes are not decoded: a value with a backslash is passed over and the next candidate
        // tried.
        while (i < view.size() && view[i] != '"' && view[i] != '\\')
            ++i;
        if (i < view.size() && view[i] == '"')
            return std::string(view.substr(valueStart, i - valueStart));
    }
    return {};
}

// Accepts exactly three numbers of one to four digits, parted by full stops. The outputs are
// written only on success.
bool parseVersion(const std::string& text, int& major, int& minor, int& patch)
{
    int parts[3] = {0, 0, 0};
    std::size_t i = 0;
    for (int part = 0; part < 3; ++part) {
        if (part > 0) {
            if (i >= text.size() || text[i] != '.')
                return false;
            ++i;
        }
        std::size_t digits = 0;
        // Reading up to five digits lets "12345" be noticed as too long, while the number stays
        // far within an int.
        while (i < text.size() && isDigit(text[i]) && digits < 5) {
            parts[part] = parts[part] * 10 + (text[i] - '0');
            ++i;
            ++digits;
        }
        if (digits == 0 || digits > 4)
            return false;
    }
    // Anything left over, as in "1.2.3-beta", refuses the whole text.
    if (i != text.size())
        return false;
    major = parts[0];
    minor = parts[1];
    patch = parts[2];
    return true;
}

bool isAcceptedDownloadUrl(const std::string& address)
{
    // The prefix ends in "/", so a longer host name that merely begins with the maker's does not
    // match.
    const std::string_view prefix(makerSitePrefix);
    if (address.size() < prefix.size() || address.compare(0, prefix.size(), prefix) != 0 ||
        address.size() > downloadUrlLimit)
        return false;
    // Unsigned, so that bytes above 0x7F do not count as negative and fall under the control
    // characters.
    for (unsigned char c : address) {
        if (c <= 0x20 || c == '@' || c == '\\')
            return false;
    }
    return true;
}

UpdateCheckResult evaluateUpdateAnswer(const std::string& answer, const std::string& ownVersion)
{
    UpdateCheckResult result;
    const std::string remote = jsonStringValue(answer, "version");
    int remoteParts[3];
    if (!parseVersion(remote, remoteParts[0], remoteParts[1], remoteParts[2])) {
        result.message = "The answer of the server was not understood.";
        return result;
    }
    // From here ok means that the answer was understood, not that an update exists.
    result.ok = true;
    result.version = remote;
    int ownParts[3];
    if (parseVersion(ownVersion, ownParts[0], ownParts[1], ownParts[2])) {
        // The first differing part decides: 1.10.0 is newer than 1.9.5 because 10 > 9, though as
        // text it would sort before it.
        for (int i = 0; i < 3; ++i) {
            if (remoteParts[i] != ownParts[i]) {
                result.newer = remoteParts[i] > ownParts[i];
                break;
            }
        }
    }
    const std::string candidate = jsonStringValue(answer, "download_url");
    // A refused or absent address does not fail the check; the product page takes its place.
    result.downloadUrl = isAcceptedDownloadUrl(candidate) ? candidate : std::string(productPageUrl);
    return result;
}

UpdateCheckResult fetchUpdateManifest(const std::string& address, const std::string& ownVersion, int timeoutMs)
{
    detail::RequestPlan plan;
    plan.verb = "GET";
    plan.bodyLimit = answerLimit;
    // A server that trickles its answer must not keep the check (and the next one the user asks
    // for) waiting: the time-out bounds the whole request.
    plan.wholeBound = true;
    const detail::RequestOutcome outcome = detail::runRequest(address, ownVersion, timeoutMs, plan);

    UpdateCheckResult result;
    switch (outcome.stop) {
    case detail::RequestStop::BadAddress:
        result.message = "The address of the update information is not valid.";
        return result;
    case detail::RequestStop::NoSession:
        result.message = "No network access.";
        return result;
    case detail::RequestStop::NoObjects:
    case detail::RequestStop::SendFailed:
        result.message = "The update information could not be reached (the server does not answer or there is no network).";
        return result;
    case detail::RequestStop::Answered:
        break;
    }
    if (outcome.status >= 200 && outcome.status <= 299)
        return evaluateUpdateAnswer(outcome.body, ownVersion);
    result.message = "The server answered with an error (" + std::to_string(outcome.status) + ").";
    return result;
}

}  // namespace CorvelaneVideo
