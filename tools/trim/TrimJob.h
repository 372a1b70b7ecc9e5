// The stream-copy trimmer's job and result records and its entry point. runTrim runs to
// completion on the caller's worker thread; only the cancel flag is shared with the owner, and
// progress is called on the worker thread.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace CorvelaneVideo {

struct TrimJob {
    std::wstring input;
    std::wstring output;  // its extension chooses the container
    double start = 0.0;   // seconds from the file's start
    double end = 0.0;     // seconds; 0: to the end of the file
    std::vector<int> streams;  // input stream indices; empty: every eligible stream
    std::function<void(double)> progress;  // largest presentation time written, seconds
    std::shared_ptr<std::atomic<bool>> cancel;  // may be null
};

struct TrimResult {
    bool ok = false;
    bool cancelled = false;
    std::string message;     // failure text; empty on success
    double clipStart = 0.0;  // where the piece really begins (a key frame), seconds
    double clipLength = 0.0;
    std::vector<int> leftOut;  // chosen streams the container cannot hold
};

// Copies the piece without re-encoding; never throws. A partial output is deleted on every
// failure and on cancellation.
TrimResult runTrim(const TrimJob& job);

}  // namespace CorvelaneVideo
