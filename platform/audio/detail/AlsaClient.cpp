// An ALSA PCM behind IAudioClient. The render thread calls the client; for event-driven streams
// a ticker thread signals the event once per period. ALSA's xruns are recovered here and counted
// apart. Both threads meet under the client's mutex; the PCM is only used under it.
#include "platform/audio/Events.h"
#include "platform/audio/detail/AlsaBacking.h"
#include "platform/audio/detail/AskedFormat.h"
#include "platform/audio/detail/ClientBase.h"
#include "platform/threads/StartThread.h"

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

namespace win::detail {

namespace {

// Shared mode has this one fixed rate and channel count; open refuses others, and
// IsFormatSupported suggests this format instead.
constexpr UINT32 mixRate = 48000;
constexpr WORD mixChannels = 2;
// The period of every shared stream, whatever buffer duration the caller asked for.
constexpr REFERENCE_TIME defaultPeriod = 100000;  // 10 ms
constexpr REFERENCE_TIME minimumPeriod = 30000;   // 3 ms

// Gives SND_PCM_FORMAT_UNKNOWN for layouts with no match here; callers test for that before they
// open a PCM.
snd_pcm_format_t alsaFormat(const AskedFormat& f)
{
    // A non-zero tag marks a passthrough stream, which is accepted only in 16-bit containers.
    if (f.tag != 0)
        return f.containerBits == 16 ? SND_PCM_FORMAT_S16_LE : SND_PCM_FORMAT_UNKNOWN;
    if (f.isFloat)
        return f.containerBits == 32 ? SND_PCM_FORMAT_FLOAT_LE
               : f.containerBits == 64 ? SND_PCM_FORMAT_FLOAT64_LE
                                       : SND_PCM_FORMAT_UNKNOWN;
    if (f.containerBits == 16 && f.validBits == 16)
        return SND_PCM_FORMAT_S16_LE;
    // Three bytes per sample with no padding, unlike the 24-in-32 case below.
    if (f.containerBits == 24 && f.validBits == 24)
        return SND_PCM_FORMAT_S24_3LE;
    // WASAPI's 24-in-32 is justified to the top bits, which ALSA's S32 format is.
    if (f.containerBits == 32 && (f.validBits == 24 || f.validBits == 32))
        return SND_PCM_FORMAT_S32_LE;
    return SND_PCM_FORMAT_UNKNOWN;
}

// One PCM stream, used in the order Initialize, Start, then getBuffer and releaseBuffer in pairs.
// The caller fills a staging buffer and releaseBuffer copies it into ALSA, so no pointer into
// ALSA's own memory is handed out. The PCM starts running only when the stream is started and
// holds data, whichever comes last.
class AlsaClient : public ClientBase {
public:
    AlsaClient(AlsaPcms pcms, std::shared_ptr<AlsaConfiguration> configuration)
        : pcms_(std::move(pcms)), configuration_(std::move(configuration))
    {
    }

    ~AlsaClient() override
    {
        {
            // Set under the mutex so that the ticker cannot miss it between testing quit_ and
            // going to sleep. The lock ends before the join, since the ticker needs the mutex to
            // wake up and leave.
            std::lock_guard lock(mutex_);
            quit_ = true;
        }
        changed_.notify_all();
        // Joined before anything is destroyed, because the ticker uses this object's mutex,
        // condition and event. There is no thread if the stream was not event-driven.
        if (ticker_.joinable())
            ticker_.join();
        if (pcm_)
            snd_pcm_close(pcm_);
    }

    // Opens and configures the PCM, then starts the ticker if events were asked for. The
    // periodicity and session arguments are unnamed and have no effect.
    HRESULT Initialize(AUDCLNT_SHAREMODE mode, DWORD flags, REFERENCE_TIME bufferDuration, REFERENCE_TIME,
                       const WAVEFORMATEX* format, const GUID*) override
    {
        if (!format)
            return E_POINTER;
        std::lock_guard lock(mutex_);
        if (initialized_ || unusable_)
            return AUDCLNT_E_ALREADY_INITIALIZED;
        const AskedFormat asked = readFormat(*format);
        exclusive_ = mode == AUDCLNT_SHAREMODE_EXCLUSIVE;
        eventDriven_ = (flags & AUDCLNT_STREAMFLAGS_EVENTCALLBACK) != 0;
        // In exclusive mode the buffer duration serves as the length of one period, and the ALSA
        // buffer is made twice that.
        HRESULT hr = open(asked, exclusive_ ? bufferDuration : defaultPeriod);
        if (FAILED(hr)) {
            // As on Windows, a client whose Initialize failed cannot be initialised again.
            unusable_ = true;
            // open can fail after pcm_ was set, for instance on a refused rate. Closing it here
            // frees the device, and the null keeps the destructor from closing it twice.
            if (pcm_)
                snd_pcm_close(std::exchange(pcm_, nullptr));
            return hr;
        }
        // The ticker waits for this lock, so it starts before the stream is set up.
        if (eventDriven_) {
            try {
                ticker_ = platform::startThread([this] { runTicker(); });
            } catch (const std::system_error&) {
                // Events that would never come: fail as a system without resources does.
                unusable_ = true;
                snd_pcm_close(std::exchange(pcm_, nullptr));
                return E_OUTOFMEMORY;
            }
        }
        format_ = asked;
        // Sized once for the largest buffer that may be lent and not resized later, so pointers
        // from getBuffer stay valid. 960 frames of 8 bytes need 7680 bytes.
        staging_.assign(static_cast<std::size_t>(reportedFrames_) * asked.blockAlign, 0);
        initialized_ = true;
        return S_OK;
    }

    HRESULT GetBufferSize(UINT32* frames) override
    {
        if (!frames)
            return E_POINTER;
        std::lock_guard lock(mutex_);
        if (!initialized_)
            return AUDCLNT_E_NOT_INITIALIZED;
        *frames = reportedFrames_;
        return S_OK;
    }

    HRESULT GetCurrentPadding(UINT32* frames) override
    {
        if (!frames)
            return E_POINTER;
        std::lock_guard lock(mutex_);
        if (!initialized_)
            return AUDCLNT_E_NOT_INITIALIZED;
        snd_pcm_sframes_t avail = 0;
        // May recover from an xrun on the way; the stream is then empty and the padding comes out
        // as 0.
        HRESULT hr = available(avail);
        if (FAILED(hr))
            return hr;
        // Queued frames are the buffer less the free space: 960 with 240 free gives 720. ALSA can
        // report more free than the buffer holds after an underrun, and the inner min keeps the
        // unsigned subtraction from wrapping. The cap below matters when only one period is
        // reported: 960 queued is given as 480.
        auto queued = static_cast<UINT32>(alsaBufferFrames_ - std::min<snd_pcm_uframes_t>(alsaBufferFrames_, static_cast<snd_pcm_uframes_t>(avail)));
        *frames = std::min(queued, reportedFrames_);
        return S_OK;
    }

    // Takes no lock, since it reads only constant members and opens a PCM of its own; it can be
    // asked before Initialize.
    HRESULT IsFormatSupported(AUDCLNT_SHAREMODE mode, const WAVEFORMATEX* format, WAVEFORMATEX** closest) override
    {
        // Cleared first so that the caller never finds a stale pointer there, whatever is
        // returned.
        if (closest)
            *closest = nullptr;
        if (!format)
            return E_POINTER;
        const AskedFormat asked = readFormat(*format);
        if (!wellFormed(asked) || alsaFormat(asked) == SND_PCM_FORMAT_UNKNOWN)
            return AUDCLNT_E_UNSUPPORTED_FORMAT;
        if (mode == AUDCLNT_SHAREMODE_SHARED) {
            if (asked.tag == 0 && asked.isFloat && asked.containerBits == 32 && asked.rate == mixRate &&
                asked.channels == mixChannels)
                return S_OK;
            if (closest)
                *closest = taskMemoryFormat(floatMixFormat(mixRate, mixChannels, 0x3));
            return S_FALSE;
        }
        if (pcmFor(asked, true).empty())
            return AUDCLNT_E_EXCLUSIVE_MODE_NOT_ALLOWED;
        snd_pcm_t* probe = nullptr;
        // Exclusive support can only be learnt from the device, so a device that another stream
        // holds answers with AUDCLNT_E_DEVICE_IN_USE and not with a verdict on the format.
        int error = openPcm(pcmFor(asked, true), &probe);
        if (error < 0)
            return hresultFromAlsa(error);
        snd_pcm_hw_params_t* params = nullptr;
        snd_pcm_hw_params_alloca(&params);
        // The parameters are tested and never installed, so the probe leaves the hardware
        // unconfigured. The 0 for the rate asks for exactly that rate.
        bool supported = snd_pcm_hw_params_any(probe, params) >= 0 &&
                         snd_pcm_hw_params_test_access(probe, params, SND_PCM_ACCESS_RW_INTERLEAVED) == 0 &&
                         snd_pcm_hw_params_test_format(probe, params, alsaFormat(asked)) == 0 &&
                         snd_pcm_hw_params_test_channels(probe, params, asked.channels) == 0 &&
                         snd_pcm_hw_params_test_rate(probe, params, asked.rate, 0) == 0;
        snd_pcm_close(probe);
        return supported ? S_OK : AUDCLNT_E_UNSUPPORTED_FORMAT;
    }

    // The format is allocated anew for each call and belongs to the caller, who frees it as task
    // memory.
    HRESULT GetMixFormat(WAVEFORMATEX** format) override
    {
        if (!format)
            return E_POINTER;
        *format = taskMemoryFormat(floatMixFormat(mixRate, mixChannels, 0x3));
        return *format ? S_OK : E_OUTOFMEMORY;
    }

    HRESULT GetDevicePeriod(REFERENCE_TIME* defaultValue, REFERENCE_TIME* minimumValue) override
    {
        if (defaultValue)
            *defaultValue = defaultPeriod;
        if (minimumValue)
            *minimumValue = minimumPeriod;
        return S_OK;
    }

    HRESULT Start() override
    {
        {
            std::lock_guard lock(mutex_);
            if (HRESULT hr = startAllowed(); FAILED(hr))
                return hr;
            // Stays set even when nothing is queued yet: startPcm then leaves the PCM prepared,
            // and the first releaseBuffer with data sets it running.
            started_ = true;
            HRESULT hr = startPcm();
            if (FAILED(hr))
                return hr;
        }
        // Wakes the ticker from its untimed wait. The lock is already released, so the ticker can
        // take it at once.
        changed_.notify_all();
        return S_OK;
    }

    HRESULT Stop() override
    {
        std::lock_guard lock(mutex_);
        if (!initialized_)
            return AUDCLNT_E_NOT_INITIALIZED;
        if (!started_)
            return S_FALSE;
        started_ = false;
        // Windows keeps the queued data across Stop; so does a PCM that can pause.
        if (snd_pcm_state(pcm_) == SND_PCM_STATE_RUNNING && snd_pcm_pause(pcm_, 1) < 0) {
            // A PCM that cannot pause loses its queued frames here. Preparing it again lets it
            // take writes and be started by the next Start.
            snd_pcm_drop(pcm_);
            snd_pcm_prepare(pcm_);
        }
        return S_OK;
    }

    HRESULT Reset() override
    {
        std::lock_guard lock(mutex_);
        if (!initialized_)
            return AUDCLNT_E_NOT_INITIALIZED;
        if (started_)
            return AUDCLNT_E_NOT_STOPPED;
        // Drops what is queued, including data held by a pause, and returns the PCM to the
        // prepared state, so the next Start begins with an empty buffer.
        snd_pcm_drop(pcm_);
        snd_pcm_prepare(pcm_);
        return S_OK;
    }

    HRESULT getBuffer(UINT32 frames, BYTE** data) override
    {
        if (!data)
            return E_POINTER;
        *data = nullptr;
        std::lock_guard lock(mutex_);
        if (!initialized_)
            return AUDCLNT_E_NOT_INITIALIZED;
        // A request above the reported size is refused before the staging memory is handed out,
        // which keeps the caller's writes inside it.
        if (HRESULT hr = lendBuffer(frames, frames <= reportedFrames_); FAILED(hr))
            return hr;
        *data = staging_.data();
        return S_OK;
    }

    // Copies the staged frames into the PCM. It can wait for room, so it may take longer than a
    // plain copy when the buffer is full.
    HRESULT releaseBuffer(UINT32 frames, DWORD flags) override
    {
        std::unique_lock lock(mutex_);
        if (HRESULT hr = takeBackBuffer(frames); FAILED(hr))
            return hr;
        // With this flag the caller need not have filled the buffer, so the old contents must be
        // cleared before they are written out.
        if (flags & AUDCLNT_BUFFERFLAGS_SILENT)
            std::memset(staging_.data(), 0, static_cast<std::size_t>(frames) * format_.blockAlign);
        HRESULT hr = write(lock, frames);
        if (FAILED(hr))
            return hr;
        // Needed after an underrun as well as for the first data: recovery leaves the PCM
        // prepared, and nothing else would set it running again.
        return started_ ? startPcm() : S_OK;
    }

private:
    int openPcm(const std::string& name, snd_pcm_t** pcm) const
    {
        // An empty name means the endpoint lacks this mode; -ENOENT turns into
        // AUDCLNT_E_DEVICE_INVALIDATED for the caller.
        if (name.empty())
            return -ENOENT;
        if (configuration_ && configuration_->tree)
            return snd_pcm_open_lconf(pcm, name.c_str(), SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK,
                                      configuration_->tree);
        return snd_pcm_open(pcm, name.c_str(), SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK);
    }

    // Passthrough is decided before the mode, so a tagged format gets the passthrough name for
    // either value of exclusive.
    const std::string& pcmFor(const AskedFormat& asked, bool exclusive) const
    {
        if (asked.tag != 0)
            return pcms_.passthrough;
        return exclusive ? pcms_.exclusive : pcms_.shared;
    }

    // Runs under the mutex with exclusive_ and eventDriven_ already set. On failure it may leave
    // pcm_ open for Initialize to close.
    HRESULT open(const AskedFormat& asked, REFERENCE_TIME period)
    {
        if (!wellFormed(asked) || alsaFormat(asked) == SND_PCM_FORMAT_UNKNOWN)
            return AUDCLNT_E_UNSUPPORTED_FORMAT;
        if (!exclusive_ && (asked.tag != 0 || asked.rate != mixRate || asked.channels != mixChannels))
            return AUDCLNT_E_UNSUPPORTED_FORMAT;
        if (exclusive_ && period <= 0)
            return E_INVALIDARG;
        // A sound server's plugin has no device of its own to hold: only shared output.
        if (exclusive_ && pcmFor(asked, true).empty())
            return AUDCLNT_E_EXCLUSIVE_MODE_NOT_ALLOWED;
        int error = openPcm(pcmFor(asked, exclusive_), &pcm_);
        if (error < 0)
            return hresultFromAlsa(error);
        snd_pcm_hw_params_t* params = nullptr;
        snd_pcm_hw_params_alloca(&params);
        // At least 16 frames, so a very short duration still gives a usable period.
        snd_pcm_uframes_t periodFrames = std::max<UINT32>(framesOf(period, asked.rate), 16);
        snd_pcm_uframes_t bufferFrames = 2 * periodFrames;
        int dir = 0;
        // The order matters: each call narrows what the next may choose. The two "near" calls
        // write back the sizes the device grants, which can differ from those asked for. The chain
        // stops at the first error and keeps it.
        if ((error = snd_pcm_hw_params_any(pcm_, params)) < 0 ||
            (error = snd_pcm_hw_params_set_access(pcm_, params, SND_PCM_ACCESS_RW_INTERLEAVED)) < 0 ||
            (error = snd_pcm_hw_params_set_format(pcm_, params, alsaFormat(asked))) < 0 ||
            (error = snd_pcm_hw_params_set_channels(pcm_, params, asked.channels)) < 0 ||
            (error = snd_pcm_hw_params_set_rate(pcm_, params, asked.rate, 0)) < 0 ||
            (error = snd_pcm_hw_params_set_period_size_near(pcm_, params, &periodFrames, &dir)) < 0 ||
            (error = snd_pcm_hw_params_set_buffer_size_near(pcm_, params, &bufferFrames)) < 0 ||
            (error = snd_pcm_hw_params(pcm_, params)) < 0)
            return error == -EINVAL ? AUDCLNT_E_UNSUPPORTED_FORMAT : hresultFromAlsa(error);
        snd_pcm_sw_params_t* software = nullptr;
        snd_pcm_sw_params_alloca(&software);
        // ALSA's frame counters wrap at the boundary, which is far larger than the buffer, so a
        // start threshold of that size is never reached by queued data.
        snd_pcm_uframes_t boundary = 0;
        // Started by Start() only, never by the first write, as a WASAPI stream is.
        if ((error = snd_pcm_sw_params_current(pcm_, software)) < 0 ||
            (error = snd_pcm_sw_params_get_boundary(software, &boundary)) < 0 ||
            (error = snd_pcm_sw_params_set_start_threshold(pcm_, software, boundary)) < 0 ||
            (error = snd_pcm_sw_params_set_avail_min(pcm_, software, periodFrames)) < 0 ||
            (error = snd_pcm_sw_params(pcm_, software)) < 0)
            return hresultFromAlsa(error);
        // Keeps the granted sizes, not the requested ones. With a period of 480 and a buffer of
        // 960 frames, an exclusive event-driven client is told 480 and the others 960.
        alsaBufferFrames_ = bufferFrames;
        periodFrames_ = static_cast<UINT32>(periodFrames);
        // An exclusive event-driven client writes one period per event; the others see the
        // whole ALSA buffer.
        reportedFrames_ = exclusive_ && eventDriven_ ? periodFrames_ : static_cast<UINT32>(bufferFrames);
        return S_OK;
    }

    // Gives the free frames in the PCM. An underrun (-EPIPE) or a suspend (-ESTRPIPE) is recovered
    // and asked about once more; a second error goes to the caller.
    HRESULT available(snd_pcm_sframes_t& avail)
    {
        avail = snd_pcm_avail(pcm_);
        if (avail == -EPIPE || avail == -ESTRPIPE) {
            recover(static_cast<int>(avail));
            avail = snd_pcm_avail(pcm_);
        }
        if (avail < 0)
            return hresultFromAlsa(static_cast<int>(avail));
        return S_OK;
    }

    // The caller must hold the mutex. The 1 keeps ALSA from printing a message, and suspends are
    // counted along with underruns.
    void recover(int error)
    {
        snd_pcm_recover(pcm_, error, 1);
        alsaXruns().fetch_add(1);
    }

    // Can be called repeatedly: a PCM that is already running is left alone, a paused one resumes,
    // and a prepared one starts only if it holds data. An empty PCM would underrun as soon as it
    // started.
    HRESULT startPcm()
    {
        snd_pcm_state_t state = snd_pcm_state(pcm_);
        if (state == SND_PCM_STATE_PAUSED)
            return snd_pcm_pause(pcm_, 0) < 0 ? E_FAIL : S_OK;
        snd_pcm_sframes_t avail = 0;
        if (state == SND_PCM_STATE_PREPARED && SUCCEEDED(available(avail)) &&
            static_cast<snd_pcm_uframes_t>(avail) < alsaBufferFrames_) {
            int error = snd_pcm_start(pcm_);
            if (error < 0)
                return hresultFromAlsa(error);
        }
        return S_OK;
    }

    // Needs the lock held on entry and holds it again on return, but lets go of it while it waits
    // for room.
    HRESULT write(std::unique_lock<std::mutex>& lock, UINT32 frames)
    {
        const BYTE* data = staging_.data();
        snd_pcm_uframes_t left = frames;
        // Two seconds for the whole call, not for each wait, so a stuck device cannot hold the
        // render thread for ever.
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        while (left > 0) {
            snd_pcm_sframes_t written = snd_pcm_writei(pcm_, data, left);
            // The PCM is opened non-blocking, so a full buffer gives -EAGAIN instead of waiting.
            if (written == -EAGAIN) {
                if (std::chrono::steady_clock::now() > deadline)
                    return AUDCLNT_E_DEVICE_INVALIDATED;  // the device takes nothing any more
                // Without this the ticker could not signal, and Stop would have to wait until the
                // device had room.
                lock.unlock();
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
                lock.lock();
                continue;
            }
            if (written == -EPIPE || written == -ESTRPIPE) {
                // data and left are unchanged, so the same frames are written again to the
                // recovered PCM.
                recover(static_cast<int>(written));
                continue;
            }
            if (written < 0)
                return hresultFromAlsa(static_cast<int>(written));
            // ALSA may take fewer frames than offered: if 100 of 480 go in at 8 bytes each, data
            // moves on by 800 bytes and 380 frames are left.
            left -= static_cast<snd_pcm_uframes_t>(written);
            data += static_cast<std::size_t>(written) * format_.blockAlign;
        }
        return S_OK;
    }

    // The ticker thread's body. It holds the mutex except while it waits on changed_, so it sees
    // started_, quit_ and event_ in a consistent state.
    void runTicker()
    {
        std::unique_lock lock(mutex_);
        auto next = std::chrono::steady_clock::now();
        // Widened to 64 bits because the product passes 32 bits from 4295 frames on. 480 frames at
        // 48000 Hz give 10000 µs; 512 give 10666, rounded down.
        const auto period = std::chrono::microseconds(static_cast<std::int64_t>(periodFrames_) * 1000000 / format_.rate);
        while (!quit_) {
            if (!started_) {
                changed_.wait(lock);
                // Counted afresh from the wake-up, so the time spent stopped does not come out as
                // a burst of overdue events.
                next = std::chrono::steady_clock::now() + period;
                continue;
            }
            // Only a timeout means a period has passed. A notification or a spurious wake-up goes
            // round the loop, tests quit_ and started_ again and keeps the same deadline.
            if (changed_.wait_until(lock, next) == std::cv_status::timeout) {
                // Added to the last deadline and not to the current time, so late wake-ups do not
                // add up to a drift.
                next += period;
                if (event_)
                    SetEvent(event_);
            }
        }
    }

    const AlsaPcms pcms_;
    // Shared ownership keeps the tree alive for as long as this client may open PCMs from it.
    const std::shared_ptr<AlsaConfiguration> configuration_;
    std::condition_variable changed_;
    std::thread ticker_;
    snd_pcm_t* pcm_ = nullptr;
    bool quit_ = false;
    bool exclusive_ = false;
    AskedFormat format_;
    // The real ALSA buffer, used for padding and for the test before starting; reportedFrames_ is
    // the size the caller is told and can be smaller.
    snd_pcm_uframes_t alsaBufferFrames_ = 0;
    UINT32 periodFrames_ = 0;
    UINT32 reportedFrames_ = 0;
    std::vector<BYTE> staging_;
};

}  // namespace

// Allocated with new and handed over as a bare pointer, so the caller takes on its lifetime.
IAudioClient* makeAlsaClient(const AlsaPcms& pcms, std::shared_ptr<AlsaConfiguration> configuration)
{
    return new AlsaClient(pcms, std::move(configuration));
}

}  // namespace win::detail
