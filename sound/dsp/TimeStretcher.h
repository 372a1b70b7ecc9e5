// WSOLA time stretcher: changes the duration of interleaved PCM by 1/speed and keeps its pitch.
// One per audio file decoder: prepare, process, finish and reset run on the thread that reads
// the decoder; setSpeed may come from any thread and takes effect at the next block.
#pragma once

#include "sound/dsp/CrossCorrelator.h"

#include <atomic>
#include <cstdint>
#include <vector>

namespace Corvelane {

class TimeStretcher {
public:
    static constexpr double minSpeed = 0.25;
    static constexpr double maxSpeed = 4.0;

    void setSpeed(double speed);
    double speed() const { return speed_.load(std::memory_order_relaxed); }
    // Speeds within 0.001 of 1 play unstretched.
    static bool passesThrough(double speed);

    void prepare(double sampleRate, std::uint64_t channels);
    void reset();

    // Appends the stretched frames of FRAMECOUNT interleaved input frames to OUTPUT (the input
    // itself when the speed passes through).
    void process(const double* frames, std::uint64_t frameCount, std::vector<double>& output);
    // At the end of the stream: appends what the held input and the last window still owe, so
    // the output lasts input / speed in all, then starts afresh.
    void finish(std::vector<double>& output);

    std::uint64_t windowFrames() const { return windowFrames_; }
    std::uint64_t overlapFrames() const { return overlapFrames_; }
    std::uint64_t searchRadius() const { return searchRadius_; }
    std::uint64_t searchStep() const { return searchStep_; }

private:
    std::uint64_t heldEnd() const { return inputStart_ + mono_.size(); }
    std::uint64_t analysisIndex() const;
    void appendInput(const double* frames, std::uint64_t frameCount);
    std::uint64_t bestCandidate(std::uint64_t index, std::uint64_t searchEnd);
    void emitWindow(std::uint64_t start, std::vector<double>& output);
    void step(std::uint64_t searchEnd, double speed, std::vector<double>& output);
    void trimInput();

    double sampleRate_ = 48000.0;
    std::uint64_t channels_ = 1;
    std::uint64_t windowFrames_ = 1440;
    std::uint64_t overlapFrames_ = 720;
    std::uint64_t searchRadius_ = 480;
    std::uint64_t searchStep_ = 3;
    std::vector<double> input_;
    std::vector<double> mono_;  // the channels' sum of every held frame, for the search
    std::vector<double> tail_;
    std::vector<double> fade_;  // the cross-fade weight of each overlap frame
    std::vector<double> reference_;  // the search's sampled frames of the natural continuation
    std::vector<double> decimated_;  // and of the candidates, searchStep apart
    std::vector<double> energyPrefix_;  // running sums of the squares of decimated_
    std::vector<double> correlations_;  // of every candidate with the continuation
    CrossCorrelator correlator_;
    std::uint64_t inputStart_ = 0;
    std::uint64_t continuation_ = 0;
    double position_ = 0.0;
    bool primed_ = false;
    std::atomic<double> speed_{1.0};
};

}  // namespace Corvelane
