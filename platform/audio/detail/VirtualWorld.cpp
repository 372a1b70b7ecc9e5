/*
 * Holds the changing state behind a scripted set of audio endpoints. The constructor copies the
 * failure counts and the set of hangs out of the constant configuration, and calls then use up the
 * copies. Failure counts and steps are atomics, while the latch, the pending hangs and the capture
 * list share one mutex. A hung call waits on the condition variable, which frees that mutex, so
 * other calls go on until releaseHangs opens the latch for good.
 */
#include "platform/audio/detail/VirtualWorld.h"

#include <cctype>

#include <fstream>

namespace win::detail {

namespace {

// Different ids can give the same text ("a.b" and "a:b" both become "a_b"); the number newCapture
// puts in front keeps the file names apart.
std::string fileSafe(const std::string& id)
{
    std::string safe;
    for (char c : id)
        safe += (std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_') ? c : '_';
    return safe;
}

}  // namespace

VirtualWorld::VirtualWorld(virtualaudio::Configuration configuration)
    : configuration_(std::move(configuration)),
      coInitializeFailures_(configuration_.coInitializeFailures),
      classNotRegistered_(configuration_.classNotRegistered),
      activateClassNotRegistered_(configuration_.activateClassNotRegistered),
      createEventFailures_(configuration_.createEventFailures),
      getServiceFailures_(configuration_.getServiceFailures),
      startFailures_(configuration_.startFailures),
      pendingHangs_(configuration_.hangs)
{
    // Same order as the configuration, so one index fits both lists.
    for (const virtualaudio::Endpoint& endpoint : configuration_.endpoints)
        entries_.push_back({endpoint.id, endpoint.name, endpoint.state});
}

HRESULT VirtualWorld::createEnumerator(IMMDeviceEnumerator** enumerator)
{
    hangPoint(virtualaudio::Call::CoCreateInstance);
    return EndpointBacking::createEnumerator(enumerator);
}

IAudioClient* VirtualWorld::makeClient(std::size_t index)
{
    // shared_from_this needs a world already owned by a shared pointer.
    return makeVirtualClient(std::static_pointer_cast<VirtualWorld>(shared_from_this()),
                             configuration_.endpoints[index]);
}

bool VirtualWorld::takeFailure(std::atomic<int>& counter)
{
    int left = counter.load();
    // A failed exchange reloads LEFT, so racing callers never take more failures than were
    // scripted.
    while (left > 0)
        if (counter.compare_exchange_weak(left, left - 1))
            return true;
    return false;
}

void VirtualWorld::hangPoint(virtualaudio::Call call)
{
    std::unique_lock lock(mutex_);
    // Erasing under the lock lets just one caller take each scripted hang.
    if (latchOpen_ || pendingHangs_.erase(call) == 0)
        return;
    ++hung_;
    latchOpened_.wait(lock, [this] { return latchOpen_; });
    --hung_;
}

void VirtualWorld::releaseHangs()
{
    {
        std::lock_guard lock(mutex_);
        latchOpen_ = true;
    }
    latchOpened_.notify_all();
}

int VirtualWorld::hungCalls()
{
    std::lock_guard lock(mutex_);
    return hung_;
}

void VirtualWorld::step(int periods)
{
    // A negative count adds nothing; cast directly, it would wrap to a huge step.
    steps_.fetch_add(static_cast<std::uint64_t>(periods > 0 ? periods : 0), std::memory_order_acq_rel);
}

virtualaudio::Capture VirtualWorld::newCapture(const std::string& endpointId)
{
    std::lock_guard lock(mutex_);
    virtualaudio::Capture capture;
    capture.endpointId = endpointId;
    // The lock is held until push_back, so no two captures get the same number.
    std::string stem = std::to_string(captures_.size() + 1) + "-" + fileSafe(endpointId);
    capture.data = configuration_.captureDir / (stem + ".pcm");
    capture.sidecar = configuration_.captureDir / (stem + ".txt");
    std::ofstream(capture.data, std::ios::binary | std::ios::trunc);
    std::ofstream(capture.sidecar, std::ios::trunc);
    captures_.push_back(capture);
    return capture;
}

std::vector<virtualaudio::Capture> VirtualWorld::captures()
{
    std::lock_guard lock(mutex_);
    return captures_;
}

}  // namespace win::detail
