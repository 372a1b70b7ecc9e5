// The one stand-in for the engine's sound output (IAudioBackend), for the engine, the controller,
// the windows above them and the benchmarks. The real output (WasapiSharedBackend and its render
// thread) is tested on the virtual endpoints of platform/audio instead (tests/sound/output).
// The engine calls the IAudioBackend side from its controlling thread; tests script and read the
// fake from any thread (one mutex guards it); its render thread takes the ring's bytes.
#pragma once

#include "sound/output/IAudioBackend.h"
#include "sound/records/DeviceInUse.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace CorvelaneTest {

class FakeSoundOutput : public Corvelane::IAudioBackend {
public:
    enum class Pace {
        RealTime,  // one period at a time, as a device clock takes it; the first one period in
        FlatOut,   // as fast as the ring fills
        Stepped,   // only the bytes the test allows
    };
    enum class Keep { Sound, Nothing };  // Nothing: what it takes is dropped (benchmarks)

    static constexpr int periodMs = 10;
    static constexpr const char* exclusiveBusyText =
        "The audio device is in use by another program in exclusive mode. Close that program, or switch "
        "the output mode to Shared, and try again.";
    static_assert(Corvelane::saysDeviceInUse(exclusiveBusyText));

    // What one start consumed: the bytes in order and, per take, when it took them.
    struct Period {
        std::chrono::steady_clock::time_point at;
        std::size_t offset = 0;  // into bytes
    };
    struct Run {
        const Corvelane::AudioFormat* key = nullptr;  // the engine's record, its registry key
        Corvelane::AudioFormat format;
        Corvelane::OutputMode mode = Corvelane::OutputMode::Shared;
        bool hadRequest = false;
        Corvelane::SourceFormat request;  // what the registry held under the key at start
        bool succeeded = false;
        std::vector<std::uint8_t> bytes;
        std::vector<Period> periods;
    };

    // SPEED: with RealTime, how many times faster than real time the device clock runs.
    explicit FakeSoundOutput(Pace pace = Pace::FlatOut, double speed = 1.0, Keep keep = Keep::Sound);
    ~FakeSoundOutput() override;

    bool start(const Corvelane::AudioFormat& format, Corvelane::PcmRing* ring,
               const std::atomic<bool>* endOfStream, Corvelane::EngineStateByte* state,
               std::string& error) override;
    void pause() override;
    void resume() override;
    void stop() override;
    void setMode(Corvelane::OutputMode mode) override;
    void setVolume(float linearGain) override;
    void setHighQualityResampling(bool) override {}
    void setDevice(const std::string& endpointId) override;
    Corvelane::OutputMode mode() const override;
    Corvelane::OutputStatus status() const override;
    std::string deviceName() const override { return "Fake output"; }
    std::uint64_t bytesConsumed() const override { return consumed_.load(); }
    std::uint64_t underrunCount() const override { return underruns_.load(); }

    // Scripted starts, checked in this order.
    void failStarts(int count, std::string error);  // the next COUNT starts fail with ERROR
    // While set, every start of IEC 61937 bursts fails with ERROR.
    void refusePassthrough(bool refuse, std::string error = "The device refused the format.");
    void setExclusiveBusy(bool busy);   // Exclusive starts fail with the output's real message
    void rejectDevice(std::string endpointId);  // starts on that device fail
    // While held, starts wait (the engine stays Starting) until releaseStart; holding again
    // takes the release back.
    void holdStarts(bool hold);
    void releaseStart();
    // Every successful start files STATUS under the engine's key, as the render thread does.
    void reportStatus(const Corvelane::BackendStatus& status);

    // Scripted device troubles.
    void allow(std::uint64_t bytes);    // Stepped: the device may take this many bytes more
    void setStalled(bool stalled);      // the device takes nothing, the stream stays Playing
    void addUnderruns(int count);       // counted as a real output does: from 0 at every start
    void loseDevice(std::string text);  // the running stream ends with one "device" error

    // Observation.
    std::vector<Run> runs() const;  // every start, failed ones too
    int startCalls() const;
    std::vector<std::uint8_t> lastCapture() const;  // the bytes of the last successful start
    int pauseCalls() const;
    float volume() const;

private:
    void render();
    // Under the mutex: the error the start of RUN fails with, empty when it succeeds.
    std::string startRefusal(const Run& run);
    // Under the mutex: takes up to LIMIT bytes from the ring into the current run.
    std::uint64_t take(std::uint64_t limit);
    std::uint64_t takeLimit() const;

    const Pace pace_;
    const double speed_;
    const Keep keep_;

    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::thread thread_;
    bool quit_ = false;
    bool paused_ = false;
    std::string lostText_;
    bool stalled_ = false;
    std::uint64_t credit_ = 0;

    int startFailuresLeft_ = 0;
    std::string startFailureText_;
    bool refusePassthrough_ = false;
    std::string passthroughError_;
    bool exclusiveBusy_ = false;
    std::string rejectedDevice_;
    bool holdStarts_ = false;
    bool startReleased_ = false;
    bool reportStatus_ = false;
    Corvelane::BackendStatus status_;

    int pauseCalls_ = 0;
    float volume_ = 1.0f;
    std::string device_;
    Corvelane::OutputMode mode_ = Corvelane::OutputMode::Shared;
    std::vector<Run> runs_;
    std::vector<std::uint8_t> scratch_;  // Keep::Nothing: where the taken bytes go

    const Corvelane::AudioFormat* key_ = nullptr;
    Corvelane::PcmRing* ring_ = nullptr;
    const std::atomic<bool>* endOfStream_ = nullptr;
    Corvelane::EngineStateByte* state_ = nullptr;
    std::atomic<std::uint64_t> consumed_{0};
    std::atomic<std::uint64_t> underruns_{0};
};

}  // namespace CorvelaneTest
