/*
 * Holds the settings, counters and log behind the encoder wrappers and their test seam, in one
 * process-wide object. Codec pointers lead to the names asked for, and successfully opened
 * contexts lead to those names in turn, which is how a frame is counted under the right encoder.
 * Methods that touch this state lock the mutex themselves, so none may call another while holding
 * it; matches takes no lock and relies on its caller's.
 */
#include "platform/mfenc/detail/EncoderState.h"

extern "C" {
#include <libavcodec/avcodec.h>
}

namespace platform::detail {

EncoderState& encoderState()
{
    // Never destroyed: a detached conversion may still encode while the process exits.
    static EncoderState* state = new EncoderState;
    return *state;
}

bool EncoderState::matches(const Failure& failure, const std::string& name)
{
    return failure.at > 0 && (failure.name.empty() || failure.name == name);
}

bool EncoderState::isMissing(const std::string& name)
{
    std::lock_guard lock(mutex);
    return missing.count(name) != 0;
}

void EncoderState::noteName(const AVCodec* codec, const std::string& name)
{
    std::lock_guard lock(mutex);
    // One name is kept per codec, so the latest lookup wins when two names share an encoder.
    names[codec] = name;
}

std::string EncoderState::nameOf(const AVCodec* codec)
{
    std::lock_guard lock(mutex);
    const auto found = names.find(codec);
    if (found != names.end())
        return found->second;
    return codec ? codec->name : "";
}

void EncoderState::markHardware(void* privateData, bool on)
{
    std::lock_guard lock(mutex);
    if (on)
        hardwareRequests.insert(privateData);
    else
        hardwareRequests.erase(privateData);
}

bool EncoderState::hardwareAsked(void* privateData)
{
    std::lock_guard lock(mutex);
    return privateData && hardwareRequests.count(privateData) != 0;
}

bool EncoderState::hardwarePresent()
{
    std::lock_guard lock(mutex);
    return hardware;
}

bool EncoderState::openShouldFail(const std::string& name)
{
    std::lock_guard lock(mutex);
    if (!matches(openFailure, name))
        return false;
    // Only matching opens advance the count. With an empty name and k = 2, the first open passes,
    // the second fails and the third passes again.
    return ++opensCounted == openFailure.at;
}

bool EncoderState::sendShouldFail(const AVCodecContext* context)
{
    std::lock_guard lock(mutex);
    const auto found = openContexts.find(context);
    const std::string name = found != openContexts.end() ? found->second : "";
    // Counted before the failure check, so a refused frame is included; a context with no recorded
    // open counts under the empty name.
    ++sends[name];
    if (!matches(sendFailure, name))
        return false;
    return ++sendsCounted == sendFailure.at;
}

void EncoderState::logOpen(const seam::EncoderOpen& open, const AVCodecContext* context)
{
    std::lock_guard lock(mutex);
    log.push_back(open);
    // A failed open is logged, but its context gets no entry.
    if (open.result >= 0)
        openContexts[context] = open.name;
}

void EncoderState::forget(AVCodecContext* context)
{
    std::lock_guard lock(mutex);
    openContexts.erase(context);
    // A stale entry would mark a later encoder as hardware if its private data landed at the same
    // address.
    hardwareRequests.erase(context->priv_data);
}

void EncoderState::setMissing(const std::string& name)
{
    std::lock_guard lock(mutex);
    missing.insert(name);
}

void EncoderState::setHardwarePresent(bool present)
{
    std::lock_guard lock(mutex);
    hardware = present;
}

void EncoderState::failOpenAt(const std::string& name, int k)
{
    std::lock_guard lock(mutex);
    openFailure = {name, k};
    // Arming replaces the earlier failure and counts from here, so k = 1 means the next matching
    // open.
    opensCounted = 0;
}

void EncoderState::failSendAt(const std::string& name, int k)
{
    std::lock_guard lock(mutex);
    sendFailure = {name, k};
    sendsCounted = 0;
}

std::vector<seam::EncoderOpen> EncoderState::opens()
{
    std::lock_guard lock(mutex);
    return log;
}

int EncoderState::framesSent(const std::string& name)
{
    std::lock_guard lock(mutex);
    const auto found = sends.find(name);
    return found != sends.end() ? found->second : 0;
}

void EncoderState::reset()
{
    std::lock_guard lock(mutex);
    missing.clear();
    hardware = false;
    openFailure = {};
    sendFailure = {};
    opensCounted = 0;
    sendsCounted = 0;
    // The names, open contexts and hardware requests are kept, so encoders still open continue to
    // be counted by name.
    sends.clear();
    log.clear();
}

}  // namespace platform::detail
