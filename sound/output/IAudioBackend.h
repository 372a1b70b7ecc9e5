// The output the sound engine hands its PCM to. start, stop and the mode, device and resampling
// setters come from one controlling thread (the engine's caller); pause, resume, the volume and
// the read-outs may also come from the GUI thread meanwhile, so an implementation makes those
// safe against a concurrent start or stop. It may run a render thread of its own. The engine owns
// its backend through a std::unique_ptr; ring, flag and state byte passed to start must stay
// valid until stop.
#pragma once

#include "sound/records/AudioFormat.h"
#include "sound/records/EngineState.h"
#include "sound/records/OutputMode.h"
#include "sound/records/OutputStatus.h"
#include "sound/records/PcmRing.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

namespace Corvelane {

class IAudioBackend {
public:
    virtual ~IAudioBackend() = default;
    // FORMAT's address keys the output's registry entries: pass the engine's long-lived record.
    // The end-of-stream flag is read with acquire order once per device buffer.
    virtual bool start(const AudioFormat& format, PcmRing* ring, const std::atomic<bool>* endOfStream,
                       EngineStateByte* state, std::string& error) = 0;
    virtual void pause() = 0;
    virtual void resume() = 0;
    // While set (by the controlling thread, like start), start opens the stream without starting
    // the device and reports Paused; the device starts at the next resume, so a seek while paused
    // sounds nothing. An output without the means ignores it; its caller pauses it after the start.
    virtual void setStartPaused(bool) {}
    virtual void stop() = 0;
    virtual void setMode(OutputMode mode) = 0;
    virtual void setVolume(float linearGain) = 0;
    virtual void setHighQualityResampling(bool enabled) = 0;
    virtual void setDevice(const std::string& endpointId) = 0;
    virtual OutputMode mode() const = 0;
    virtual OutputStatus status() const = 0;
    virtual std::string deviceName() const = 0;
    virtual std::uint64_t bytesConsumed() const = 0;
    virtual std::uint64_t underrunCount() const = 0;
};

// A new WASAPI output: no thread, Shared mode, the default endpoint, volume 1.0, counters 0.
std::unique_ptr<IAudioBackend> createDefaultAudioBackend();

}  // namespace Corvelane
