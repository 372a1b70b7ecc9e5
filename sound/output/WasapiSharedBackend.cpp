// The controlling side of the WASAPI output: start with its handshake, pause, resume, stop and
// the abandonment of a render thread that hangs in the driver.
#include "platform/threads/StartThread.h"
#include "sound/log/EngineLog.h"
#include "sound/output/OutputDeadlines.h"
#include "sound/output/detail/WasapiImpl.h"

#include <vector>

namespace Corvelane {

namespace {

constexpr char notRespondingText[] =
    "The audio device is not responding: its driver did not answer within 8 s. Unplug and reconnect the "
    "device, or choose another device or output mode.";
constexpr char stopAbandonedText[] =
    "The audio device did not let the stream stop within 3 s; it was left to the driver and playback can "
    "start again.";

std::chrono::steady_clock::time_point deadlineAfter(std::chrono::milliseconds timeout)
{
    auto now = std::chrono::steady_clock::now();
    if (timeout > std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::time_point::max() - now))
        return std::chrono::steady_clock::time_point::max();
    return now + timeout;
}

// Stuck Impls live for the rest of the process: their detached threads may wake up and use them.
// Kept here so that they stay reachable (and owned by someone) until the process ends.
void keepForAbandonedThread(WasapiSharedBackend::Impl* impl)
{
    static std::mutex keptMutex;
    static auto* kept = new std::vector<WasapiSharedBackend::Impl*>;
    std::lock_guard lock(keptMutex);
    kept->push_back(impl);
}

win::HANDLE newAutoResetEvent()
{
    return win::CreateEventW(nullptr, win::FALSE, win::FALSE, nullptr);
}

}  // namespace

std::unique_ptr<IAudioBackend> createDefaultAudioBackend()
{
    return std::make_unique<WasapiSharedBackend>();
}

WasapiSharedBackend::WasapiSharedBackend() : impl_(new Impl)
{
    impl_->controlMutex = &controlMutex_;
}

WasapiSharedBackend::~WasapiSharedBackend()
{
    impl_->stop();
    if (impl_->stuck) {
        keepForAbandonedThread(impl_);
        return;
    }
    impl_->stop();
    delete impl_;
}

void WasapiSharedBackend::replaceStuckImpl()
{
    if (!impl_ || !impl_->stuck)
        return;
    auto* fresh = new Impl;
    fresh->controlMutex = &controlMutex_;
    // Copied and swapped under the lock, so that a setting made meanwhile from another thread is
    // neither lost on the stuck Impl nor read from a half-built one.
    std::lock_guard lock(controlMutex_);
    fresh->copySettingsFrom(*impl_);
    keepForAbandonedThread(impl_);
    impl_ = fresh;
}

bool WasapiSharedBackend::start(const AudioFormat& format, PcmRing* ring, const std::atomic<bool>* endOfStream,
                                EngineStateByte* state, std::string& error)
{
    replaceStuckImpl();
    // A previous stream that will not stop leaves this Impl stuck; the new stream then starts on
    // a fresh one instead of on an Impl whose thread would bail out at once.
    impl_->stop();
    replaceStuckImpl();
    impl_->startPaused = startPaused_;
    bool started = impl_->start(format, ring, endOfStream, state, error);
    if (impl_->stuck)
        replaceStuckImpl();
    return started;
}

void WasapiSharedBackend::pause()
{
    std::lock_guard lock(controlMutex_);
    impl_->sendCommand(RenderCommand::Pause);
}

void WasapiSharedBackend::resume()
{
    std::lock_guard lock(controlMutex_);
    impl_->sendCommand(RenderCommand::Resume);
}

void WasapiSharedBackend::setStartPaused(bool paused)
{
    startPaused_ = paused;
}

void WasapiSharedBackend::stop()
{
    impl_->stop();
    if (impl_->stuck) {
        try {
            replaceStuckImpl();
        } catch (...) {
            // Nothing escapes stop; the stuck Impl stays and the next start tries again.
        }
    }
}

// The settings and the read-outs may come from the GUI thread while the controlling thread
// starts or stops, which may put a fresh Impl in place: each reads impl_ under controlMutex_.

void WasapiSharedBackend::setMode(OutputMode mode)
{
    std::lock_guard lock(controlMutex_);
    impl_->mode = mode;
}

void WasapiSharedBackend::setVolume(float linearGain)
{
    std::lock_guard lock(controlMutex_);
    impl_->converter.setTargetVolume(linearGain);
}

void WasapiSharedBackend::setHighQualityResampling(bool) {}

void WasapiSharedBackend::setDevice(const std::string& endpointId)
{
    std::lock_guard lock(controlMutex_);
    std::lock_guard settings(impl_->settingsMutex);
    impl_->deviceId = endpointId;
}

OutputMode WasapiSharedBackend::mode() const
{
    std::lock_guard lock(controlMutex_);
    return impl_->mode;
}

OutputStatus WasapiSharedBackend::status() const
{
    std::lock_guard lock(controlMutex_);
    std::lock_guard key(impl_->keyMutex);
    return BackendRegistry::instance().outputStatus(impl_->key);
}

std::string WasapiSharedBackend::deviceName() const
{
    std::lock_guard lock(controlMutex_);
    std::lock_guard settings(impl_->settingsMutex);
    return impl_->deviceName;
}

std::uint64_t WasapiSharedBackend::bytesConsumed() const
{
    std::lock_guard lock(controlMutex_);
    return impl_->bytesConsumed.load();
}

std::uint64_t WasapiSharedBackend::underrunCount() const
{
    std::lock_guard lock(controlMutex_);
    return impl_->underruns.load();
}

void WasapiSharedBackend::Impl::sendCommand(RenderCommand value)
{
    if (!running.load() || !controlEvent)
        return;
    // A pending Quit is never overwritten: the stop waiting for it would give the stream up.
    if (command.load() == static_cast<std::uint8_t>(RenderCommand::Quit))
        return;
    command.store(static_cast<std::uint8_t>(value));
    win::SetEvent(controlEvent);
}

void WasapiSharedBackend::Impl::sendQuit()
{
    std::lock_guard lock(*controlMutex);
    command = static_cast<std::uint8_t>(RenderCommand::Quit);
    if (controlEvent)
        win::SetEvent(controlEvent);
}

void WasapiSharedBackend::Impl::closeEvents()
{
    std::lock_guard lock(*controlMutex);
    if (renderEvent)
        win::CloseHandle(renderEvent);
    if (controlEvent)
        win::CloseHandle(controlEvent);
    renderEvent = controlEvent = nullptr;
}

bool WasapiSharedBackend::Impl::start(const AudioFormat& format, PcmRing* engineRing,
                                      const std::atomic<bool>* engineEndOfStream, EngineStateByte* engineState,
                                      std::string& error)
{
    stop();
    error.clear();
    {
        std::lock_guard lock(keyMutex);
        key = &format;
    }
    BackendRegistry& registry = BackendRegistry::instance();
    registry.setRequestedMode(key, mode);
    ring = engineRing;
    endOfStream = engineEndOfStream;
    state = engineState;
    bytesConsumed = 0;
    underruns = 0;
    command = static_cast<std::uint8_t>(RenderCommand::None);
    {
        std::lock_guard lock(startMutex);
        startReported = false;
        startError.clear();
    }
    bool eventsOpen = false;
    {
        std::lock_guard lock(*controlMutex);
        controlEvent = newAutoResetEvent();
        renderEvent = controlEvent ? newAutoResetEvent() : nullptr;
        eventsOpen = controlEvent && renderEvent;
    }
    if (!controlEvent) {
        error = "A Windows audio control event could not be created.";
        return false;
    }
    if (!eventsOpen) {
        error = "A Windows audio render event could not be created.";
        closeEvents();
        return false;
    }
    OutputMode requested = registry.requestedMode(key);
    auto* args = new RenderThreadArgs{this, format, requested == OutputMode::Exclusive || requested == OutputMode::AutoDirect,
                                      requested == OutputMode::Exclusive, key, startPaused};
    {
        std::lock_guard lock(endMutex);
        threadEnded = false;
    }
    try {
        thread = platform::startThread([args] { threadEntry(args); });
    } catch (...) {
        delete args;
        {
            std::lock_guard lock(endMutex);
            threadEnded = true;
        }
        closeEvents();
        throw;
    }

    const OutputDeadlines deadlines = outputDeadlines();
    std::unique_lock lock(startMutex);
    bool reported = startCondition.wait_until(lock, deadlineAfter(deadlines.startReport), [this] { return startReported; });
    if (reported) {
        error = startError;
        lock.unlock();
        if (error.empty())
            return true;
        // The thread has reported; its clean-up may still hang in the driver, so the join is
        // bounded like a stop.
        if (waitForThreadEnd(deadlines.stop)) {
            thread.join();
            closeEvents();
        } else {
            markAbandoned();
            EngineLog::instance().error("device", stopAbandonedText);
        }
        return false;
    }
    lock.unlock();
    sendQuit();
    error = notRespondingText;
    if (waitForThreadEnd(deadlines.startGrace)) {
        thread.join();
        closeEvents();
        return false;
    }
    markAbandoned();
    EngineLog::instance().error("device", error);
    return false;
}

void WasapiSharedBackend::Impl::threadEntry(RenderThreadArgs* args)
{
    Impl* impl = args->impl;
    impl->renderThread(*args);
    delete args;
    {
        std::lock_guard lock(impl->endMutex);
        impl->threadEnded = true;
    }
    impl->endCondition.notify_all();
}

bool WasapiSharedBackend::Impl::waitForThreadEnd(std::chrono::milliseconds timeout)
{
    std::unique_lock lock(endMutex);
    if (threadEnded || timeout.count() <= 0)
        return threadEnded;
    endCondition.wait_until(lock, deadlineAfter(timeout), [this] { return threadEnded; });
    return threadEnded;
}

void WasapiSharedBackend::Impl::markAbandoned()
{
    {
        std::lock_guard lock(statusMutex);
        abandoned = true;
    }
    if (thread.joinable())
        thread.detach();
    running = false;
    stuck = true;
}

void WasapiSharedBackend::Impl::stop()
{
    if (stuck)
        return;
    if (thread.joinable()) {
        sendQuit();
        if (waitForThreadEnd(outputDeadlines().stop)) {
            thread.join();
        } else {
            markAbandoned();
            EngineLog::instance().error("device", stopAbandonedText);
            return;
        }
    }
    closeEvents();
    converter.release();
    running = false;
    ring = nullptr;
    endOfStream = nullptr;
    state = nullptr;
    std::lock_guard lock(keyMutex);
    key = nullptr;
}

void WasapiSharedBackend::Impl::copySettingsFrom(Impl& old)
{
    mode = old.mode.load();
    converter.setTargetVolume(old.converter.targetVolume());
    std::string id;
    {
        std::lock_guard lock(old.settingsMutex);
        id = old.deviceId;
    }
    std::lock_guard lock(settingsMutex);
    deviceId = std::move(id);
}

}  // namespace Corvelane
