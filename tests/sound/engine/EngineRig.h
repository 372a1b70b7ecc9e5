// An AudioEngine on a FakeSoundOutput for one test, with the reference decodings the engine
// tests compare against. Used from the test's thread (and worker threads it starts itself).
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "sound/engine/AudioEngine.h"
#include "tests/fakes/FakeSoundOutput.h"

namespace CorvelaneTest {

constexpr std::uint64_t clipFrames = 96000;  // engine/clip48.flac: 2 s at 48 kHz, stereo
constexpr std::uint64_t stereoFrameBytes = 16;

struct EngineRig {
    explicit EngineRig(FakeSoundOutput::Pace pace = FakeSoundOutput::Pace::FlatOut, double speed = 1.0);

    void open(const std::filesystem::path& path);
    // Waits (scaled for sanitizers) for the engine to reach STATE.
    bool waitForState(Corvelane::EngineState state, std::chrono::milliseconds timeout = std::chrono::milliseconds(5000));
    // Starts and waits until the output has played the stream out.
    void playToEnd();

    FakeSoundOutput* output;  // owned by the engine
    std::unique_ptr<Corvelane::AudioEngine> engine;
};

// FILE's first audio stream as the engine's doubles, frames [FIRST, END) (END 0: to the end).
std::vector<std::uint8_t> referenceFrames(const std::filesystem::path& file, std::uint64_t first = 0,
                                          std::uint64_t end = 0);

// The bytes of FRAMES frames from the front of CAPTURE (fewer when it is shorter).
std::vector<std::uint8_t> leadingFrames(const std::vector<std::uint8_t>& capture, std::uint64_t frames);

// The engine log keeps only its last entries, so a test marks where it begins: logMark appends a
// unique "test" entry, logMessagesSince gives the messages of COMPONENT after it, in order.
std::string logMark();
std::vector<std::string> logMessagesSince(const std::string& mark, const std::string& component);

}  // namespace CorvelaneTest
