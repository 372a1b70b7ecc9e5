// The update check: fetch the maker's small JSON manifest and compare its version with the
// program's. fetchUpdateManifest blocks for the whole exchange and runs only on a worker thread;
// the other functions are pure (updateManifestUrl reads the environment) and run on any thread.
#pragma once

#include <string>

namespace CorvelaneVideo {

struct UpdateCheckResult {
    bool ok = false;
    bool newer = false;
    std::string version;      // the manifest's version text as written
    std::string downloadUrl;  // the manifest's download address when accepted, else the product page
    std::string message;      // an English sentence when ok is false
};

// CORVELANE_UPDATE_URL when set and not empty, else the built-in address.
std::string updateManifestUrl();

// TIMEOUT_MS bounds the whole request: connecting, sending, the answer and every read. Redirects
// are followed, from http to https too, never from https to http.
UpdateCheckResult fetchUpdateManifest(const std::string& address, const std::string& ownVersion, int timeoutMs);

// Reads the manifest's "version" and "download_url" from ANSWER.
UpdateCheckResult evaluateUpdateAnswer(const std::string& answer, const std::string& ownVersion);

// True when the whole TEXT is three groups of 1 to 4 decimal digits joined by full stops.
bool parseVersion(const std::string& text, int& major, int& minor, int& patch);

// The value of the first place where the quoted NAME, a colon and a quoted value without a
// backslash follow each other (white space around the colon allowed); empty when there is none.
std::string jsonStringValue(const std::string& text, const std::string& name);

// True when ADDRESS lies on the maker's site and holds nothing that could change its meaning.
bool isAcceptedDownloadUrl(const std::string& address);

}  // namespace CorvelaneVideo
