// The render thread's second half: feeds the device from the ring until the stream has played
// out, Quit comes or the device fails; carries out pause and resume; counts what it consumed and
// every underrun; notices a device that has gone silent.
#include "sound/log/EngineLog.h"
#include "sound/output/HresultMessage.h"
#include "sound/output/OutputDeadlines.h"
#include "sound/output/detail/RenderStream.h"

#include <chrono>
#include <optional>

namespace Corvelane::detail {

using namespace win;
using Clock = std::chrono::steady_clock;

namespace {

// An exclusive timer-driven stream has no event handle set, so this time-out is its only device
// tick: each one makes onDevice ask how much room there is.
constexpr DWORD timerDrivenWaitMs = 1;
constexpr DWORD eventDrivenWaitMs = 500;
// Four waits of 500 ms make the 2 s named in the log text of logExit; change them together.
constexpr int missedEventsForLostDevice = 4;

enum class LoopEnd { Normal, Error, LostDevice };

struct LoopExit {
    LoopEnd end = LoopEnd::Normal;
    HRESULT hr = S_OK;  // the last failing call; 0 or positive: no code
};

// Called without a code when no Windows call gave one, as for a refused render; logExit then
// writes that there was no error code.
LoopExit failure(HRESULT hr = S_OK)
{
    return {LoopEnd::Error, hr};
}

class RenderLoop {
public:
    RenderLoop(WasapiSharedBackend::Impl& impl, RenderStream& stream)
        : impl_(impl), stream_(stream), timerDriven_(stream.exclusive && !stream.eventDriven),
          exclusiveEvent_(stream.exclusive && stream.eventDriven), paused_(stream.startPaused)
    {
    }

    LoopExit run()
    {
        // The control event stands first because WaitForMultipleObjects reports the lowest
        // signalled index: a Quit is not kept waiting by a device that signals at the same moment.
        const HANDLE handles[2] = {impl_.controlEvent, impl_.renderEvent};
        const DWORD timeout = timerDriven_ ? timerDrivenWaitMs : eventDrivenWaitMs;
        for (;;) {
            DWORD wait = WaitForMultipleObjects(2, handles, FALSE, timeout);
            std::optional<LoopExit> outcome;
            if (wait == WAIT_OBJECT_0)
                outcome = onCommand();
            else if (wait == WAIT_OBJECT_0 + 1 || wait == WAIT_TIMEOUT)
                outcome = onDevice(wait == WAIT_TIMEOUT);
            else
                outcome = failure();
            if (outcome)
                return *outcome;
        }
    }

private:
    std::optional<LoopExit> onCommand()
    {
        // The exchange takes a command once. If Pause and Resume are both stored before the thread
        // wakes, only the later one is seen, and paused_ makes it a no-op when nothing has to
        // change.
        auto command = static_cast<RenderCommand>(impl_.command.exchange(static_cast<std::uint8_t>(RenderCommand::None)));
        switch (command) {
        case RenderCommand::Quit:
            return LoopExit{};
        case RenderCommand::Pause:
            if (!paused_) {
                // Stop leaves the queued frames in the device buffer, so Resume carries on where
                // the sound broke off.
                stream_.client->Stop();
                paused_ = true;
                impl_.publishState(EngineState::Paused);
            }
            return std::nullopt;
        case RenderCommand::Resume:
            if (paused_) {
                HRESULT hr = stream_.client->Start();
                if (FAILED(hr))
                    return failure(hr);
                paused_ = false;
                impl_.publishState(EngineState::Playing);
            }
            return std::nullopt;
        default:
            return std::nullopt;
        }
    }

    std::optional<LoopExit> onDevice(bool timedOut)
    {
        if (paused_) {
            // A stopped client signals no events, so time-outs during a pause must not add up to a
            // lost device.
            missedEvents_ = 0;
            return std::nullopt;
        }
        if (timedOut && !timerDriven_) {
            UINT32 padding = 0;
            // The padding value itself is not used; the call shows whether the client still
            // answers, so an invalidated device ends the loop here rather than after four
            // time-outs.
            HRESULT hr = stream_.client->GetCurrentPadding(&padding);
            if (FAILED(hr))
                return failure(hr);
            if (!draining_ && ++missedEvents_ >= missedEventsForLostDevice)
                return LoopExit{LoopEnd::LostDevice, AUDCLNT_E_DEVICE_INVALIDATED};
        } else if (!timedOut) {
            missedEvents_ = 0;
        }

        UINT32 frames = 0;
        if (exclusiveEvent_) {
            // In this mode the padding does not tell how far the device has played, so the end of
            // the drain is judged by the clock alone.
            if (draining_)
                return Clock::now() >= drainDeadline_ ? std::optional<LoopExit>(LoopExit{}) : std::nullopt;
            if (timedOut)
                return std::nullopt;
            // Each event in this mode asks for one whole buffer.
            frames = stream_.bufferFrames;
        } else {
            UINT32 queued = 0;
            HRESULT hr = stream_.client->GetCurrentPadding(&queued);
            if (FAILED(hr))
                return failure(hr);
            // Checked before the subtraction below, which is unsigned and would wrap to a huge
            // frame count.
            if (queued > stream_.bufferFrames)
                return failure();
            if (draining_) {
                // A device that stops taking data must not hold the stream for ever.
                if (queued == 0 || Clock::now() >= drainDeadline_)
                    return LoopExit{};
                return std::nullopt;
            }
            // With a buffer of 1056 frames and 480 still queued, 576 can be written.
            frames = stream_.bufferFrames - queued;
            if (frames == 0)
                return std::nullopt;
        }
        return writeBuffer(frames);
    }

    std::optional<LoopExit> writeBuffer(UINT32 frames)
    {
        if (impl_.isAbandoned())
            return failure();
        BYTE* data = nullptr;
        HRESULT hr = stream_.renderClient->GetBuffer(frames, &data);
        if (FAILED(hr))
            return failure(hr);
        if (!data)
            return failure();
        RenderResult result;
        {
            // Checked again under the lock: a thread that was given up while it waited in the
            // driver must never read the ring, which a fresh stream may already be reading.
            std::lock_guard lock(impl_.statusMutex);
            if (impl_.abandoned)
                result.failed = true;
            else
                result = impl_.converter.render(*impl_.ring, impl_.endOfStream->load(std::memory_order_acquire),
                                                data, frames);
        }
        if (result.failed) {
            // A buffer obtained from GetBuffer has to be given back with ReleaseBuffer, so a
            // failed render also returns it, flagged silent because its contents may be
            // incomplete.
            stream_.renderClient->ReleaseBuffer(frames, AUDCLNT_BUFFERFLAGS_SILENT);
            return failure();
        }
        if (result.underrun)
            impl_.underruns.fetch_add(1);
        impl_.bytesConsumed.fetch_add(result.bytesConsumed);
        hr = stream_.renderClient->ReleaseBuffer(frames, 0);
        if (FAILED(hr))
            return failure(hr);
        // Only after ReleaseBuffer, so that the padding read by beginDrain includes these last
        // frames.
        if (result.ended)
            beginDrain(frames);
        return std::nullopt;
    }

    void beginDrain(UINT32 lastFrames)
    {
        draining_ = true;
        const std::uint32_t rate = stream_.deviceRate ? stream_.deviceRate : 1;
        if (exclusiveEvent_) {
            // Two buffers plus 30 ms: with 480 frames at 48000 Hz that is 20 + 30 = 50 ms.
            auto ms = 30 + static_cast<std::int64_t>(2ULL * stream_.bufferFrames * 1000 / rate);
            drainDeadline_ = Clock::now() + std::chrono::milliseconds(ms);
            return;
        }
        // What is queued now (at most the whole buffer) plus a grace for a device that stalls.
        UINT32 queued = lastFrames;
        if (FAILED(stream_.client->GetCurrentPadding(&queued)))
            queued = stream_.bufferFrames;
        // The division rounds down, hence the 1: 1000 frames at 48000 Hz give 20 + 1 = 21 ms, and
        // the default grace of 2000 ms puts the deadline 2021 ms ahead.
        auto queuedMs = static_cast<std::int64_t>(static_cast<std::uint64_t>(queued) * 1000 / rate) + 1;
        drainDeadline_ = Clock::now() + std::chrono::milliseconds(queuedMs) + outputDeadlines().drainGrace;
    }

    WasapiSharedBackend::Impl& impl_;
    RenderStream& stream_;
    const bool timerDriven_;
    const bool exclusiveEvent_;
    bool paused_;
    bool draining_ = false;
    int missedEvents_ = 0;
    Clock::time_point drainDeadline_;
};

void logExit(WasapiSharedBackend::Impl& impl, const LoopExit& exit)
{
    if (exit.end == LoopEnd::Normal)
        return;
    const std::string name = impl.currentDeviceName();
    if (exit.end == LoopEnd::LostDevice) {
        EngineLog::instance().error(
            "device", "The audio device sent no events for 2 s while playing and is treated as lost. Device: " + name);
        return;
    }
    const std::string code = exit.hr < 0 ? "error " + hresultHex(exit.hr) : std::string("no error code");
    EngineLog::instance().error("device", "The audio stream stopped by itself (" + code +
                                              "): the device was lost, changed its format or was taken by "
                                              "another program. Device: " +
                                              name);
}

}  // namespace

void runRenderLoop(WasapiSharedBackend::Impl& impl, RenderStream& stream)
{
    LoopExit exit = RenderLoop(impl, stream).run();
    logExit(impl, exit);
    // The client is stopped before the converter is released, and Stopped is published last, when
    // running is already false.
    stream.client->Stop();
    impl.converter.release();
    impl.running = false;
    impl.publishState(EngineState::Stopped);
}

}  // namespace Corvelane::detail
