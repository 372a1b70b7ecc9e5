// The WASAPI output: shared, exclusive or automatic direct mode through the Windows Core Audio
// interfaces. Start and stop are called from one controlling thread at a time; pause, resume,
// the settings and the read-outs may come from another thread (the GUI) at any moment. Each
// start launches one render thread. A render thread that hangs in the driver is given up: its
// state (Impl) stays allocated for it and the backend goes on with a fresh one.
#pragma once

#include "sound/output/IAudioBackend.h"

#include <mutex>

namespace Corvelane {

class WasapiSharedBackend : public IAudioBackend {
public:
    struct Impl;

    WasapiSharedBackend();
    ~WasapiSharedBackend() override;
    WasapiSharedBackend(const WasapiSharedBackend&) = delete;
    WasapiSharedBackend& operator=(const WasapiSharedBackend&) = delete;

    bool start(const AudioFormat& format, PcmRing* ring, const std::atomic<bool>* endOfStream,
               EngineStateByte* state, std::string& error) override;
    void pause() override;
    void resume() override;
    void setStartPaused(bool paused) override;
    void stop() override;
    void setMode(OutputMode mode) override;
    void setVolume(float linearGain) override;
    void setHighQualityResampling(bool enabled) override;
    void setDevice(const std::string& endpointId) override;
    OutputMode mode() const override;
    OutputStatus status() const override;
    std::string deviceName() const override;
    std::uint64_t bytesConsumed() const override;
    std::uint64_t underrunCount() const override;

private:
    void replaceStuckImpl();

    // Serialises pause, resume, the settings and the read-outs with the parts of start and stop
    // that replace impl_, open or close its events or send Quit. Never held across a wait; the
    // render thread never takes it.
    mutable std::mutex controlMutex_;
    Impl* impl_;
    bool startPaused_ = false;  // controlling thread only
};

}  // namespace Corvelane
