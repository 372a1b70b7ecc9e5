// What the backend tests share: a virtual sound configuration installed for one test, and the
// engine's side of an output (its format record, ring, end flag and state byte) with a feeder
// thread standing in for the decode thread. Used from the test's thread; the feeder is the
// ring's one producer.
#pragma once

#include "platform/audio/VirtualEndpoints.h"
#include "sound/output/WasapiSharedBackend.h"
#include "sound/registry/BackendRegistry.h"
#include "tests/support/Fixtures.h"
#include "tests/support/WaitUntil.h"

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace CorvelaneTest {

// Installs CONFIGURATION (captures into a temporary folder) and restores the machine's backing
// and the real deadlines at the end.
class VirtualSound {
public:
    explicit VirtualSound(win::virtualaudio::Configuration configuration);
    ~VirtualSound();
    std::vector<std::uint8_t> captureBytes(std::size_t index) const;
    std::string sidecar(std::size_t index) const;
    std::size_t captureCount() const;

private:
    TempDir dir_;
};

class EngineSide {
public:
    // An engine format of RATE and CHANNELS (64-bit doubles), or of IEC 61937 bursts.
    EngineSide(std::uint32_t rate, std::uint16_t channels, std::uint16_t bits = 64,
               std::uint64_t ringBytes = 1 << 22);
    ~EngineSide();

    void publish(const Corvelane::SourceFormat& source);
    // Feeds BYTES on a thread of its own, sets the end flag afterwards when END is true.
    void feed(std::vector<std::uint8_t> bytes, bool end = true);
    void joinFeeder();
    bool start(Corvelane::IAudioBackend& backend, std::string& error);
    Corvelane::EngineState state() const { return Corvelane::loadState(state_); }
    void setState(Corvelane::EngineState value) { Corvelane::storeState(state_, value); }

    Corvelane::AudioFormat format;
    Corvelane::PcmRing ring;
    std::atomic<bool> endOfStream{false};

private:
    Corvelane::EngineStateByte state_{0};
    std::thread feeder_;
    std::atomic<bool> stopFeeding_{false};
};

// The engine's doubles of a file, decoded by the ffmpeg CLI, and the file's samples in FORMAT.
std::vector<std::uint8_t> ffmpegBytes(const std::string& arguments);

win::virtualaudio::Endpoint endpointAccepting(const std::string& id, std::vector<win::virtualaudio::Format> formats);

}  // namespace CorvelaneTest
