// One controller on a paced test output and a recording sink, with its signals recorded and
// helpers that run the Qt event loop. Each test makes its own rig (GUI thread only).
#pragma once

#include "playback/controller/PlaybackController.h"
#include "tests/fakes/FakeSoundOutput.h"
#include "tests/playback/RecordingSink.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace CorvelaneTest {

// A beep of the A/V-sync clips as the output consumed it.
struct ConsumedBeep {
    int second = -1;  // from its frequency, 400 + 200k Hz
    std::chrono::steady_clock::time_point at;
    std::size_t frame = 0;  // sound frame within the run
};

class ControllerRig {
public:
    ControllerRig();
    // On SOUND instead of the paced test output (output then stays null).
    explicit ControllerRig(std::unique_ptr<Corvelane::IAudioBackend> sound);
    ~ControllerRig();

    bool open(const std::string& fixtureName);
    // Runs the event loop for MS milliseconds of playback (not scaled: the clips play in real time).
    void run(int ms);
    // Runs the event loop until DONE holds or MS (scaled) pass; the result of DONE.
    bool runUntil(const std::function<bool()>& done, int ms);
    // Runs the event loop until the playback position reaches SECONDS.
    bool playUntil(double seconds);

    RecordingSink sink;
    FakeSoundOutput* output = nullptr;  // owned by the controller's engine
    std::unique_ptr<CorvelaneVideo::PlaybackController> controller;

    std::vector<CorvelaneVideo::PlaybackController::State> states;
    std::vector<std::pair<std::chrono::steady_clock::time_point, double>> positions;
    std::vector<std::string> errors;
    std::vector<std::string> problems;
    std::vector<int> audioStreams;
    std::vector<double> speeds;
    int finished = 0;
    int rejected = 0;
    int fellBack = 0;
    int subtitlesChanged = 0;
    std::string openError;

private:
    void recordSignals();
};

// How late a busy machine may run the 4 ms tick or the output's period thread, in milliseconds:
// single pictures may miss a bound by this much, the median of a clip may not.
double schedulingAllowanceMs();

// The beeps in the bytes of one output run (engine samples: interleaved doubles).
std::vector<ConsumedBeep> consumedBeeps(const FakeSoundOutput::Run& run);

}  // namespace CorvelaneTest
