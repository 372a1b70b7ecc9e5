// The process-wide meeting place of decoder, engine and render threads, keyed by the address of
// an AudioFormat. Any thread may call it; every operation holds the registry's one mutex for its
// whole duration and takes no other lock, so callers may hold their own locks around it.
#pragma once

#include <mutex>
#include <unordered_map>

#include "sound/records/AudioFormat.h"
#include "sound/records/BackendStatus.h"
#include "sound/records/OutputMode.h"
#include "sound/records/OutputStatus.h"
#include "sound/records/SourceFormat.h"

namespace Corvelane {

class BackendRegistry {
public:
    using Key = const AudioFormat*;

    static BackendRegistry& instance();

    // Stores the request and erases the key's status and requested mode.
    void setRequest(Key key, const SourceFormat& request);
    bool request(Key key, SourceFormat& out) const;

    void setRequestedMode(Key key, OutputMode mode);
    OutputMode requestedMode(Key key) const;

    void setStatus(Key key, const BackendStatus& status);
    void eraseStatus(Key key);

    // Erases request, status and requested mode of the key.
    void clear(Key key);

    OutputStatus outputStatus(Key key) const;

private:
    BackendRegistry() = default;

    mutable std::mutex mutex_;
    std::unordered_map<Key, SourceFormat> requests_;
    std::unordered_map<Key, BackendStatus> statuses_;
    std::unordered_map<Key, OutputMode> modes_;
};

}  // namespace Corvelane
