// A sound output for controller tests: its render thread takes one 10 ms period of the ring at a
// time at real-time pace and records what it took and when. Scripted troubles: failed starts,
// an exclusive device that is busy (with the output's real message), a start delay, a stall,
// dropped periods, underruns and a lost device. The engine drives the IAudioBackend side from its
// controlling thread; tests script and read it from any thread (one mutex guards it).
#pragma once

#include "sound/output/IAudioBackend.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace CorvelaneTest {

class PacedSoundOutput : public Corvelane::IAudioBackend {
public:
    static constexpr int periodMs = 10;
    static constexpr const char* exclusiveBusyText =
        "The audio device is in use by another program in exclusive mode. Close that program, or switch "
        "the output mode to Shared, and try again.";

    // What one start consumed: the bytes in order and, per period, when it took them.
    struct Period {
        std::chrono::steady_clock::time_point at;
        std::size_t offset = 0;  // into bytes
    };
    struct Run {
        Corvelane::OutputMode mode = Corvelane::OutputMode::Shared;
        bool succeeded = false;
        Corvelane::AudioFormat format;
        std::vector<std::uint8_t> bytes;
        std::vector<Period> periods;
    };

    PacedSoundOutput() = default;
    ~PacedSoundOutput() override;

    bool start(const Corvelane::AudioFormat& format, Corvelane::PcmRing* ring,
               const std::atomic<bool>* endOfStream, Corvelane::EngineStateByte* state,
               std::string& error) override;
    void pause() override;
    void resume() override;
    void stop() override;
    void setMode(Corvelane::OutputMode mode) override;
    void setVolume(float) override {}
    void setHighQualityResampling(bool) override {}
    void setDevice(const std::string& endpointId) override;
    Corvelane::OutputMode mode() const override;
    Corvelane::OutputStatus status() const override { return {}; }
    std::string deviceName() const override { return "Paced test output"; }
    std::uint64_t bytesConsumed() const override { return consumed_.load(); }
    std::uint64_t underrunCount() const override { return underruns_.load(); }

    // Scripting.
    void failStarts(int count, std::string text);
    void setExclusiveBusy(bool busy);
    void rejectDevice(std::string endpointId);  // starts on that device fail
    void setStartDelay(std::chrono::milliseconds delay);
    void setStalled(bool stalled);      // the device takes nothing, the stream stays Playing
    void dropPeriods(int count);        // the next COUNT periods pass without taking sound
    void addUnderruns(int count);       // counted as a real output does: from 0 at every start
    void loseDevice(std::string text);  // the running stream ends with a "device" error

    // Observation.
    std::vector<Run> runs() const;
    int startCalls() const;

private:
    void render();

    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::thread thread_;
    bool quit_ = false;
    bool paused_ = false;
    bool stalled_ = false;
    int dropPeriods_ = 0;
    std::string lostText_;
    int failStarts_ = 0;
    std::string failText_;
    bool exclusiveBusy_ = false;
    std::string rejectedDevice_;
    std::string device_;
    std::chrono::milliseconds startDelay_{0};
    Corvelane::OutputMode mode_ = Corvelane::OutputMode::Shared;
    std::vector<Run> runs_;
    Corvelane::PcmRing* ring_ = nullptr;
    const std::atomic<bool>* endOfStream_ = nullptr;
    Corvelane::EngineStateByte* state_ = nullptr;
    std::atomic<std::uint64_t> consumed_{0};
    std::atomic<std::uint64_t> underruns_{0};
};

}  // namespace CorvelaneTest
