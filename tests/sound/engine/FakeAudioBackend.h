// A scripted sound output for engine tests. Its render thread takes the ring's bytes flat out,
// at a device pace (periods of 10 ms, real time or faster), or only as many as the test allows,
// and captures them per start. The engine calls the IAudioBackend side from its controlling
// thread; the test may script and read it from any thread (one mutex guards it).
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "sound/output/IAudioBackend.h"

namespace CorvelaneTest {

class FakeAudioBackend : public Corvelane::IAudioBackend {
public:
    enum class Pace { FlatOut, Periods, OnDemand };
    static constexpr int periodMs = 10;

    // SPEED: with Periods, how many times faster than real time the device clock runs.
    explicit FakeAudioBackend(Pace pace = Pace::FlatOut, double speed = 1.0);
    ~FakeAudioBackend() override;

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
    std::uint64_t underrunCount() const override { return 0; }

    // Scripting.
    void failNextStart(std::string error);
    // The next COUNT starts fail with ERROR (a device that refuses every rate it is offered).
    void failStarts(int count, std::string error);
    // While set, every start of IEC 61937 bursts fails with ERROR.
    void refusePassthrough(bool refuse, std::string error = "The device refused the format.");
    // Every successful start files STATUS under the engine's key, as the render thread does.
    void reportStatus(const Corvelane::BackendStatus& status);
    // While held, starts wait (the engine stays Starting) until releaseStart; holding again
    // takes the release back.
    void holdStarts(bool hold);
    void releaseStart();
    void allow(std::uint64_t bytes);  // OnDemand: the device may take this many bytes more
    // The running stream ends as a lost device ends it: one "device" error, then Stopped.
    void failDevice(const std::string& text);

    // Observation.
    struct StartRecord {
        const Corvelane::AudioFormat* key = nullptr;  // the engine's record, its registry key
        Corvelane::AudioFormat format;
        Corvelane::OutputMode mode = Corvelane::OutputMode::Shared;
        bool hadRequest = false;
        Corvelane::SourceFormat request;  // what the registry held under the key at start
        bool succeeded = false;
    };
    std::vector<StartRecord> starts() const;
    int pauseCalls() const;
    std::vector<std::uint8_t> capture(std::size_t start) const;  // bytes taken in that start
    std::vector<std::uint8_t> lastCapture() const;
    float volume() const;
    std::string device() const;
    bool running() const { return running_.load(); }

private:
    enum class Command { None, Pause, Resume, Quit, Fail };

    void render();
    void sendCommand(Command command);
    // Under the mutex: takes up to LIMIT bytes from the ring into the current capture.
    std::uint64_t take(std::uint64_t limit);
    std::uint64_t periodBytes() const;

    const Pace pace_;
    const double speed_;

    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::thread thread_;
    Command command_ = Command::None;
    std::string failText_;
    std::string nextStartError_;
    int startFailuresLeft_ = 0;
    std::string repeatedStartError_;
    bool refusePassthrough_ = false;
    std::string passthroughError_;
    bool reportStatus_ = false;
    Corvelane::BackendStatus status_;
    bool holdStarts_ = false;
    bool startReleased_ = false;
    std::uint64_t credit_ = 0;
    std::vector<StartRecord> starts_;
    std::vector<std::vector<std::uint8_t>> captures_;
    int pauseCalls_ = 0;
    float volume_ = 1.0f;
    std::string device_;
    Corvelane::OutputMode mode_ = Corvelane::OutputMode::Shared;

    const Corvelane::AudioFormat* key_ = nullptr;
    Corvelane::AudioFormat format_;
    Corvelane::PcmRing* ring_ = nullptr;
    const std::atomic<bool>* endOfStream_ = nullptr;
    Corvelane::EngineStateByte* state_ = nullptr;
    std::atomic<std::uint64_t> consumed_{0};
    std::atomic<bool> running_{false};
};

}  // namespace CorvelaneTest
