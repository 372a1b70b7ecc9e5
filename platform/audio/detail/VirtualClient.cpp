// A virtual endpoint's audio client. The render thread calls the client and its render client;
// the device-clock thread drains the queued frames one period at a time and signals the event.
// Both meet under the client's mutex.
#include "platform/audio/Events.h"
#include "platform/audio/detail/AskedFormat.h"
#include "platform/audio/detail/ClientBase.h"
#include "platform/audio/detail/VirtualWorld.h"
#include "platform/threads/StartThread.h"

#include <chrono>
#include <cmath>
#include <cstring>
#include <fstream>
#include <system_error>
#include <thread>

namespace win::detail {

namespace {

using virtualaudio::Call;
using Clock = std::chrono::steady_clock;

// A mask of 0 on either side means unspecified and matches whatever the other side holds; two
// non-zero masks must be equal. All other fields must agree exactly, so 24 valid bits in a 32-bit
// container do not match 32 valid bits.
bool matches(const virtualaudio::Format& accepted, const AskedFormat& asked)
{
    return accepted.formatTag == asked.tag && accepted.sampleRate == asked.rate &&
           accepted.channels == asked.channels && accepted.containerBits == asked.containerBits &&
           accepted.validBits == asked.validBits && accepted.isFloat == asked.isFloat &&
           (accepted.channelMask == 0 || asked.mask == 0 || accepted.channelMask == asked.mask);
}

WAVEFORMATEXTENSIBLE mixFormatOf(const virtualaudio::Endpoint& endpoint)
{
    return floatMixFormat(endpoint.mixRate, endpoint.mixChannels, endpoint.mixMask);
}

// Plays to no device: releaseBuffer adds frames to padding_, and the clock thread takes them off
// period by period. Only counts are drained, while the samples go to the capture file if there is
// one. Initialize starts the clock, which sleeps until Start. Scripted hangs run before mutex_ is
// taken, so a hanging call does not stop the clock.
class VirtualClient : public ClientBase {
public:
    VirtualClient(std::shared_ptr<VirtualWorld> world, const virtualaudio::Endpoint& endpoint)
        : world_(std::move(world)), endpoint_(endpoint)
    {
    }

    ~VirtualClient() override
    {
        world_->hangPoint(Call::ReleaseClient);
        {
            std::lock_guard lock(mutex_);
            // Set under the lock so that the clock cannot miss it between testing quit_ and going
            // to sleep.
            quit_ = true;
        }
        changed_.notify_all();
        // The join comes after the lock is released, because the clock needs mutex_ to wake and
        // leave. It must finish before the members it uses are destroyed.
        if (clock_.joinable())
            clock_.join();
    }

    HRESULT Initialize(AUDCLNT_SHAREMODE mode, DWORD flags, REFERENCE_TIME bufferDuration,
                       REFERENCE_TIME periodicity, const WAVEFORMATEX* format, const GUID*) override
    {
        world_->hangPoint(Call::Initialize);
        std::lock_guard lock(mutex_);
        if (invalidated_)
            return AUDCLNT_E_DEVICE_INVALIDATED;
        // One attempt per client: a failed check below sets unusable_, and a later call then gets
        // the same answer as on an initialised client.
        if (initialized_ || unusable_)
            return AUDCLNT_E_ALREADY_INITIALIZED;
        if (!format)
            return E_POINTER;
        AskedFormat asked = readFormat(*format);
        bool eventDriven = (flags & AUDCLNT_STREAMFLAGS_EVENTCALLBACK) != 0;
        HRESULT hr = mode == AUDCLNT_SHAREMODE_EXCLUSIVE
                         ? checkExclusive(asked, eventDriven, bufferDuration, periodicity)
                         : checkShared(asked);
        if (FAILED(hr)) {
            // As on Windows, a client whose Initialize failed cannot be initialised again.
            unusable_ = true;
            return hr;
        }
        exclusive_ = mode == AUDCLNT_SHAREMODE_EXCLUSIVE;
        eventDriven_ = eventDriven;
        format_ = asked;
        formatTag_ = format->wFormatTag;
        // An exclusive stream has one period per buffer: 100000 units at 48000 Hz make both 480
        // frames.
        if (exclusive_) {
            bufferFrames_ = framesOf(bufferDuration, asked.rate);
            periodFrames_ = bufferFrames_;
        } else {
            // A shared buffer holds at least two default periods. With a default of 100000 and a
            // request of 0, the duration becomes 200000, which at 48000 Hz gives a buffer of 960
            // frames and a period of 480.
            REFERENCE_TIME duration = std::max(bufferDuration, 2 * endpoint_.defaultPeriod);
            bufferFrames_ = framesOf(duration, asked.rate);
            periodFrames_ = framesOf(endpoint_.defaultPeriod, asked.rate);
        }
        // Exclusive event-driven streams write the whole buffer at every event; the device holds
        // two such buffers, as a double-buffered endpoint does.
        capacityFrames_ = exclusive_ && eventDriven_ ? 2 * bufferFrames_ : bufferFrames_;
        // Sized for one buffer even when capacityFrames_ is twice that, since getBuffer lends at
        // most bufferFrames_ at a time.
        buffer_.assign(static_cast<std::size_t>(bufferFrames_) * asked.blockAlign, 0);
        // The clock waits for this lock, so it starts before the stream is set up.
        try {
            clock_ = platform::startThread([this] { runClock(); });
        } catch (const std::system_error&) {
            // A stream that would never drain: fail as a system without resources does.
            unusable_ = true;
            return E_OUTOFMEMORY;
        }
        // Set only once the clock thread exists, so an initialised client has a clock to drain it.
        initialized_ = true;
        openCapture();
        return S_OK;
    }

    HRESULT GetBufferSize(UINT32* frames) override
    {
        world_->hangPoint(Call::GetBufferSize);
        if (!frames)
            return E_POINTER;
        std::lock_guard lock(mutex_);
        if (initialized_) {
            *frames = bufferFrames_;
            return S_OK;
        }
        // After an unaligned exclusive request, the uninitialised client still reports the
        // rounded-up size, from which the caller can work out a duration for a new client.
        if (alignedFrames_ > 0) {
            *frames = alignedFrames_;
            return S_OK;
        }
        return AUDCLNT_E_NOT_INITIALIZED;
    }

    HRESULT GetCurrentPadding(UINT32* frames) override
    {
        world_->hangPoint(Call::GetCurrentPadding);
        if (!frames)
            return E_POINTER;
        std::lock_guard lock(mutex_);
        if (invalidated_)
            return AUDCLNT_E_DEVICE_INVALIDATED;
        if (!initialized_)
            return AUDCLNT_E_NOT_INITIALIZED;
        *frames = padding_;
        return S_OK;
    }

    HRESULT IsFormatSupported(AUDCLNT_SHAREMODE mode, const WAVEFORMATEX* format,
                              WAVEFORMATEX** closest) override
    {
        world_->hangPoint(Call::IsFormatSupported);
        if (closest)
            *closest = nullptr;
        if (!format)
            return E_POINTER;
        std::lock_guard lock(mutex_);
        if (invalidated_)
            return AUDCLNT_E_DEVICE_INVALIDATED;
        AskedFormat asked = readFormat(*format);
        if (endpoint_.rejectsAll || !wellFormed(asked))
            return AUDCLNT_E_UNSUPPORTED_FORMAT;
        if (mode == AUDCLNT_SHAREMODE_EXCLUSIVE)
            return acceptsExclusive(asked) ? S_OK : AUDCLNT_E_UNSUPPORTED_FORMAT;
        // Shared mode takes 32-bit float at the mix rate and channel count; the channel mask is
        // not compared.
        if (asked.tag == 0 && asked.isFloat && asked.containerBits == 32 &&
            asked.rate == endpoint_.mixRate && asked.channels == endpoint_.mixChannels)
            return S_OK;
        if (closest)
            *closest = taskMemoryFormat(mixFormatOf(endpoint_));
        // S_FALSE means not supported as asked. The closest format is task memory for the caller
        // to free, and is the mix format whatever was asked.
        return S_FALSE;
    }

    // Works before Initialize and needs no lock, because endpoint_ is const.
    HRESULT GetMixFormat(WAVEFORMATEX** format) override
    {
        world_->hangPoint(Call::GetMixFormat);
        if (!format)
            return E_POINTER;
        *format = taskMemoryFormat(mixFormatOf(endpoint_));
        return *format ? S_OK : E_OUTOFMEMORY;
    }

    HRESULT GetDevicePeriod(REFERENCE_TIME* defaultPeriod, REFERENCE_TIME* minimumPeriod) override
    {
        if (defaultPeriod)
            *defaultPeriod = endpoint_.defaultPeriod;
        if (minimumPeriod)
            *minimumPeriod = endpoint_.minimumPeriod;
        return S_OK;
    }

    HRESULT Start() override
    {
        world_->hangPoint(Call::Start);
        // A scripted failure leaves the stream stopped and writes nothing to the sidecar.
        if (world_->failStart())
            return E_FAIL;
        {
            std::lock_guard lock(mutex_);
            if (invalidated_)
                return AUDCLNT_E_DEVICE_INVALIDATED;
            if (HRESULT hr = startAllowed(); FAILED(hr))
                return hr;
            started_ = true;
            // The first period ends one tick after Start, not at once.
            nextTick_ = Clock::now() + tickLength();
            // Steps made before Start are skipped, so a stepped clock counts only those that
            // follow.
            stepsSeen_ = world_->steps();
            writeSidecar("start");
        }
        // Wakes the clock, which sleeps without a time limit while the stream is stopped.
        changed_.notify_all();
        return S_OK;
    }

    HRESULT Stop() override
    {
        world_->hangPoint(Call::Stop);
        std::lock_guard lock(mutex_);
        if (!initialized_)
            return AUDCLNT_E_NOT_INITIALIZED;
        if (!started_)
            return S_FALSE;
        // Queued frames stay in padding_, so a later Start goes on with them unless Reset clears
        // them. The clock is not woken; it notices the change at its next wake.
        started_ = false;
        // What the device had played by now, so a test reads it rather than counting its steps.
        writeSidecar("drained frames=" + std::to_string(drained_) + " periods=" + std::to_string(events_));
        writeSidecar("stop");
        return S_OK;
    }

    HRESULT Reset() override
    {
        std::lock_guard lock(mutex_);
        if (!initialized_)
            return AUDCLNT_E_NOT_INITIALIZED;
        if (started_)
            return AUDCLNT_E_NOT_STOPPED;
        // Only the queue is emptied. drained_ and events_ run on, so scripted limits count over
        // the client's whole life.
        padding_ = 0;
        return S_OK;
    }

    HRESULT getBuffer(UINT32 frames, BYTE** data) override
    {
        world_->hangPoint(Call::GetBuffer);
        if (!data)
            return E_POINTER;
        *data = nullptr;
        std::lock_guard lock(mutex_);
        if (invalidated_)
            return AUDCLNT_E_DEVICE_INVALIDATED;
        // The request must fit both the lent buffer and the free room. With a buffer and capacity
        // of 960 and 480 frames queued, 480 fits and 481 does not. An exclusive event-driven
        // stream with a 480 buffer has a capacity of 960, so two full buffers can be queued.
        const bool fits = frames <= bufferFrames_ && padding_ + frames <= capacityFrames_;
        if (HRESULT hr = lendBuffer(frames, fits); FAILED(hr))
            return hr;
        *data = buffer_.data();
        return S_OK;
    }

    HRESULT releaseBuffer(UINT32 frames, DWORD flags) override
    {
        world_->hangPoint(Call::ReleaseBuffer);
        std::lock_guard lock(mutex_);
        if (invalidated_)
            return AUDCLNT_E_DEVICE_INVALIDATED;
        // Must come before the byte count is used: it ensures that frames is no more than was
        // lent, so the accesses below stay inside buffer_.
        if (HRESULT hr = takeBackBuffer(frames); FAILED(hr))
            return hr;
        std::size_t bytes = static_cast<std::size_t>(frames) * format_.blockAlign;
        // Clears whatever the caller left in the buffer, so the capture records zeros for a silent
        // release.
        if (flags & AUDCLNT_BUFFERFLAGS_SILENT)
            std::memset(buffer_.data(), 0, bytes);
        if (capture_.is_open())
            capture_.write(reinterpret_cast<const char*>(buffer_.data()), static_cast<std::streamsize>(bytes));
        writeSidecar("release frames=" + std::to_string(frames) +
                     ((flags & AUDCLNT_BUFFERFLAGS_SILENT) ? " silent" : ""));
        // Frames count as queued from here on, not when the buffer was lent. Releasing 0 frames
        // gives the buffer back and queues nothing.
        padding_ += frames;
        return S_OK;
    }

private:
    void enterCall(Call call) override { world_->hangPoint(call); }
    bool failService() override { return world_->failGetService(); }

    // The order of the checks decides which error is seen when several apply: a busy endpoint
    // reports that before its format is looked at.
    HRESULT checkExclusive(const AskedFormat& asked, bool eventDriven, REFERENCE_TIME duration,
                           REFERENCE_TIME periodicity)
    {
        if (endpoint_.busy)
            return AUDCLNT_E_DEVICE_IN_USE;
        if (endpoint_.exclusiveRefused)
            return AUDCLNT_E_EXCLUSIVE_MODE_NOT_ALLOWED;
        if (!wellFormed(asked) || !acceptsExclusive(asked))
            return AUDCLNT_E_UNSUPPORTED_FORMAT;
        if (eventDriven && endpoint_.timerOnly)
            return AUDCLNT_E_ENDPOINT_CREATE_FAILED;
        // An event-driven stream needs a periodicity equal to its buffer duration; a timer-driven
        // one may pass any periodicity.
        if (duration <= 0 || (eventDriven && periodicity != duration))
            return E_INVALIDARG;
        if (duration < endpoint_.shortestPeriod)
            return AUDCLNT_E_INVALID_DEVICE_PERIOD;
        UINT32 frames = framesOf(duration, asked.rate);
        if (frames == 0)
            return E_INVALIDARG;
        if (endpoint_.unalignedBuffers && endpoint_.alignFrames > 0 && frames % endpoint_.alignFrames != 0) {
            // Rounds up to the next multiple. With alignFrames 128, a request of 448 frames gives
            // (448 / 128 + 1) * 128 = 512. Kept for GetBufferSize to report.
            alignedFrames_ = (frames / endpoint_.alignFrames + 1) * endpoint_.alignFrames;
            return AUDCLNT_E_BUFFER_SIZE_NOT_ALIGNED;
        }
        return S_OK;
    }

    HRESULT checkShared(const AskedFormat& asked) const
    {
        if (endpoint_.busyInShared)
            return AUDCLNT_E_DEVICE_IN_USE;
        // Sample type and bit depth are not compared with the mix here, only rate and channel
        // count.
        if (!wellFormed(asked) || asked.tag != 0 || asked.rate != endpoint_.mixRate ||
            asked.channels != endpoint_.mixChannels)
            return AUDCLNT_E_UNSUPPORTED_FORMAT;
        return S_OK;
    }

    // An endpoint with an empty format list accepts no exclusive format.
    bool acceptsExclusive(const AskedFormat& asked) const
    {
        for (const virtualaudio::Format& accepted : endpoint_.exclusiveFormats)
            if (matches(accepted, asked))
                return true;
        return false;
    }

    // The real time between ticks: 480 frames at 48000 Hz last 10 ms, and a speed of 2 makes that
    // 5 ms. A speed of zero or less counts as 1. Needs format_.rate above zero, which the checks
    // in Initialize ensure.
    Clock::duration tickLength() const
    {
        double seconds = static_cast<double>(periodFrames_) / format_.rate;
        double speed = world_->configuration().speed > 0 ? world_->configuration().speed : 1.0;
        return std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds / speed));
    }

    void openCapture()
    {
        // Without a capture directory both files stay closed, and later writes are skipped by
        // their is_open tests.
        if (world_->configuration().captureDir.empty())
            return;
        virtualaudio::Capture capture = world_->newCapture(endpoint_.id);
        capture_.open(capture.data, std::ios::binary | std::ios::trunc);
        sidecar_.open(capture.sidecar, std::ios::trunc);
        char mask[16];
        std::snprintf(mask, sizeof mask, "0x%X", static_cast<unsigned>(format_.mask));
        // The header describes the stream as it was accepted, with the tag as the caller gave it;
        // the event lines follow it in call order.
        sidecar_ << "endpoint=" << endpoint_.id << "\n"
                 << "format_tag=" << formatTag_ << "\n"
                 << "sample_rate=" << format_.rate << "\n"
                 << "channels=" << format_.channels << "\n"
                 << "container_bits=" << format_.containerBits << "\n"
                 << "valid_bits=" << format_.validBits << "\n"
                 << "float=" << (format_.isFloat ? 1 : 0) << "\n"
                 << "channel_mask=" << mask << "\n"
                 << "mode=" << (exclusive_ ? "exclusive" : "shared") << "\n"
                 << "driven=" << (eventDriven_ ? "event" : "timer") << "\n"
                 << "buffer_frames=" << bufferFrames_ << "\n";
    }

    // Callers hold mutex_, which keeps the lines whole and in order.
    void writeSidecar(const std::string& line)
    {
        if (sidecar_.is_open())
            sidecar_ << line << "\n";
    }

    // Waits for the next period under the lock; false when the client goes away.
    bool awaitTick(std::unique_lock<std::mutex>& lock)
    {
        for (;;) {
            // Tested first after each wake, so a closing client ends the clock whether it is
            // stopped, silent or running.
            if (quit_)
                return false;
            // Nothing is due in these states, so the thread sleeps until notified.
            if (!started_ || silent_) {
                changed_.wait(lock);
                continue;
            }
            if (world_->configuration().pace == virtualaudio::Pace::Stepped) {
                std::uint64_t steps = world_->steps();
                // Hands out one tick per step and loses none: with steps at 3 and stepsSeen_ at 1,
                // the next two calls return at once and the third waits.
                if (steps > stepsSeen_) {
                    ++stepsSeen_;
                    return true;
                }
                // Looks at the step counter again after a millisecond at most, so a step needs no
                // notification to be seen.
                changed_.wait_for(lock, std::chrono::milliseconds(1));
                continue;
            }
            // Only a timeout is a tick; a notification or a spurious wake goes round to test the
            // state again.
            if (changed_.wait_until(lock, nextTick_) == std::cv_status::timeout) {
                // Moves on from the old deadline rather than from now, so late wake-ups do not add
                // up to drift.
                nextTick_ += tickLength();
                return true;
            }
        }
    }

    void runClock()
    {
        // The lock is held for the whole loop except during the waits in awaitTick, so each tick
        // is a single step to the render thread.
        std::unique_lock lock(mutex_);
        while (awaitTick(lock)) {
            // Stop may have run during the wait that just timed out, and such a tick must not
            // drain or signal.
            if (!started_ || silent_)
                continue;
            // Tested before draining, so the count may pass the limit: with periods of 480 and a
            // limit of 1000, it stalls at 1440. A negative limit turns this off. Ticks and events
            // go on during a stall.
            bool stalled = endpoint_.stallAfterFrames >= 0 && drained_ >= endpoint_.stallAfterFrames;
            // When less than a period is queued, the clock takes what there is, so padding_ cannot
            // drop below zero.
            UINT32 take = stalled ? 0 : std::min(periodFrames_, padding_);
            padding_ -= take;
            drained_ += take;
            if (endpoint_.invalidatedAfterFrames >= 0 && drained_ >= endpoint_.invalidatedAfterFrames)
                invalidated_ = true;
            // Signalled after padding_ has dropped, so the woken thread finds the new room. The
            // tick that invalidates the device signals as well, which lets the waiting thread wake
            // and meet the error.
            if (eventDriven_ && event_)
                SetEvent(event_);
            ++events_;
            // The event that reaches the limit is still sent: a limit of 3 gives three signals,
            // after which the clock sleeps until the client is destroyed.
            if (endpoint_.silentAfterEvents >= 0 && events_ >= endpoint_.silentAfterEvents)
                silent_ = true;
        }
    }

    std::shared_ptr<VirtualWorld> world_;
    // A const copy, which both threads may read without the lock.
    const virtualaudio::Endpoint endpoint_;

    std::condition_variable changed_;
    std::thread clock_;
    bool quit_ = false;
    bool invalidated_ = false;
    bool exclusive_ = false;
    bool silent_ = false;
    AskedFormat format_;
    WORD formatTag_ = 0;
    // Non-zero only after an exclusive request was refused for its alignment.
    UINT32 alignedFrames_ = 0;
    UINT32 bufferFrames_ = 0;
    UINT32 capacityFrames_ = 0;
    UINT32 periodFrames_ = 0;
    // Frames released but not yet drained; getBuffer keeps it within capacityFrames_.
    UINT32 padding_ = 0;
    std::int64_t drained_ = 0;
    // Counts periods ticked, including those of timer-driven streams and those that found nothing
    // to drain.
    std::int64_t events_ = 0;
    std::uint64_t stepsSeen_ = 0;
    Clock::time_point nextTick_;
    std::vector<BYTE> buffer_;
    std::ofstream capture_;
    std::ofstream sidecar_;
};

}  // namespace

IAudioClient* makeVirtualClient(std::shared_ptr<VirtualWorld> world, const virtualaudio::Endpoint& endpoint)
{
    return new VirtualClient(std::move(world), endpoint);
}

}  // namespace win::detail
