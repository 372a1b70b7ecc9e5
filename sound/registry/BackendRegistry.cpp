/*
 * Keeps a request, a requested mode and a status for each key in three maps under one mutex.
 * setRequest begins a new round for a key by dropping the other two entries, so a mode or status
 * meant for that round has to be set after it. outputStatus joins the three under a single lock,
 * so its result never mixes two rounds.
 */
#include "sound/registry/BackendRegistry.h"

namespace Corvelane {

BackendRegistry& BackendRegistry::instance()
{
    // The language makes this first-use initialisation safe when several threads arrive together.
    static BackendRegistry registry;
    return registry;
}

void BackendRegistry::setRequest(Key key, const SourceFormat& request)
{
    std::lock_guard lock(mutex_);
    requests_[key] = request;
    // An address can be used again by a later AudioFormat, so what was filed for the earlier one
    // must not show up under the new request.
    statuses_.erase(key);
    modes_.erase(key);
}

bool BackendRegistry::request(Key key, SourceFormat& out) const
{
    std::lock_guard lock(mutex_);
    const auto found = requests_.find(key);
    if (found == requests_.end())
        return false;
    // Written only on success; a caller's value stays as it was when the key is unknown.
    out = found->second;
    return true;
}

void BackendRegistry::setRequestedMode(Key key, OutputMode mode)
{
    std::lock_guard lock(mutex_);
    modes_[key] = mode;
}

OutputMode BackendRegistry::requestedMode(Key key) const
{
    std::lock_guard lock(mutex_);
    const auto found = modes_.find(key);
    return found == modes_.end() ? OutputMode::Shared : found->second;
}

void BackendRegistry::setStatus(Key key, const BackendStatus& status)
{
    std::lock_guard lock(mutex_);
    statuses_[key] = status;
}

void BackendRegistry::eraseStatus(Key key)
{
    std::lock_guard lock(mutex_);
    statuses_.erase(key);
}

void BackendRegistry::clear(Key key)
{
    std::lock_guard lock(mutex_);
    requests_.erase(key);
    statuses_.erase(key);
    modes_.erase(key);
}

OutputStatus BackendRegistry::outputStatus(Key key) const
{
    OutputStatus result;
    if (key == nullptr)
        return result;
    std::lock_guard lock(mutex_);
    const auto request = requests_.find(key);
    // A status filed without a request is not reported: the result keeps its defaults and valid
    // stays false.
    if (request == requests_.end())
        return result;
    if (const auto mode = modes_.find(key); mode != modes_.end())
        result.requestedMode = mode->second;
    result.request = request->second;
    result.engineSampleRate = request->second.sampleRate;
    result.engineChannels = request->second.channels;
    // Until a status arrives, actualMode is merely the default Shared, so valid has to be checked
    // before it is believed.
    if (const auto status = statuses_.find(key); status != statuses_.end()) {
        result.backend = status->second;
        result.actualMode = status->second.actualMode;
        result.srcActive = status->second.srcActive;
        result.windowsMixerActive = status->second.windowsMixerActive;
        result.bitPerfect = status->second.bitPerfect;
        result.failed = status->second.failed;
        result.valid = true;
    }
    return result;
}

}  // namespace Corvelane
