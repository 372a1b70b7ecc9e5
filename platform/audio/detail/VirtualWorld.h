// The shared state of one installed virtual configuration: the endpoints, the scripted failures,
// the hang latch, the step counter and the captures. Every object made from it holds it through
// a shared pointer, so a thread abandoned in a hung call keeps it alive. Any thread.
#pragma once

#include "platform/audio/VirtualEndpoints.h"
#include "platform/audio/detail/Backing.h"

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>

namespace win::detail {

class VirtualWorld : public EndpointBacking {
public:
    explicit VirtualWorld(virtualaudio::Configuration configuration);

    HRESULT createEnumerator(IMMDeviceEnumerator** enumerator) override;
    const std::vector<EndpointEntry>& endpoints() const override { return entries_; }
    int defaultEndpoint() const override { return configuration_.defaultEndpoint; }
    IAudioClient* makeClient(std::size_t index) override;
    bool failCoInitialize() override { return takeFailure(coInitializeFailures_); }
    bool failClassRegistration() override { return takeFailure(classNotRegistered_); }
    bool failCreateEvent() override { return takeFailure(createEventFailures_); }
    bool failActivate() override { return takeFailure(activateClassNotRegistered_); }
    bool failGetService() { return takeFailure(getServiceFailures_); }
    bool failStart() { return takeFailure(startFailures_); }

    const virtualaudio::Configuration& configuration() const { return configuration_; }

    // Blocks when CALL is scripted to hang (once) and the latch is still closed.
    void hangPoint(virtualaudio::Call call) override;
    void releaseHangs();
    int hungCalls();

    void step(int periods);
    std::uint64_t steps() const { return steps_.load(std::memory_order_acquire); }

    // A new capture for a stream on ENDPOINT; its files are made empty.
    virtualaudio::Capture newCapture(const std::string& endpointId);
    std::vector<virtualaudio::Capture> captures();

private:
    static bool takeFailure(std::atomic<int>& counter);

    const virtualaudio::Configuration configuration_;
    std::vector<EndpointEntry> entries_;
    std::atomic<int> coInitializeFailures_;
    std::atomic<int> classNotRegistered_;
    std::atomic<int> activateClassNotRegistered_;
    std::atomic<int> createEventFailures_;
    std::atomic<int> getServiceFailures_;
    std::atomic<int> startFailures_;
    std::atomic<std::uint64_t> steps_{0};

    std::mutex mutex_;
    std::condition_variable latchOpened_;
    std::set<virtualaudio::Call> pendingHangs_;
    bool latchOpen_ = false;
    int hung_ = 0;
    std::vector<virtualaudio::Capture> captures_;
};

// The audio client of one virtual endpoint.
IAudioClient* makeVirtualClient(std::shared_ptr<VirtualWorld> world,
                                const virtualaudio::Endpoint& endpoint);

}  // namespace win::detail
