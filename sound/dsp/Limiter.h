// Look-ahead peak limiter with the user's loudness boost; the last stage before the output.
// prepare, reset and process belong to the decode thread; enabled and boostDb are atomics that
// the GUI thread writes and each block reads once. Delays the sound by latencyFrames, on or off.
#pragma once

#include "sound/dsp/TruePeakDetector.h"
#include "sound/dsp/detail/WindowMinimum.h"

#include <atomic>
#include <cstdint>
#include <vector>

namespace Corvelane {

class Limiter {
public:
    static constexpr std::uint64_t maxChannels = 8;
    static constexpr double ceilingDb = -1.0;
    static constexpr double holdMs = 80.0;
    static constexpr double maxBoostDb = 18.0;

    std::atomic<bool> enabled{false};
    std::atomic<double> boostDb{0.0};  // 0 to 18; applied only while enabled

    void prepare(double sampleRate, std::uint64_t channels);
    void reset();

    // In place; returns how many frames it wrote to the front of SAMPLES.
    std::uint64_t process(double* samples, std::uint64_t frames, std::uint64_t channels);

    bool prepared() const { return prepared_; }
    std::uint64_t latencyFrames() const { return latency_; }
    // Frames that entered since the last prepare or reset.
    std::uint64_t frameCounter() const { return counter_; }
    // The factor no output sample exceeds: 10^((ceilingDb - 0.05)/20).
    static double ceilingFactor();

private:
    // What a block reads once at its start.
    struct BlockSettings {
        bool on;
        double ceiling;
        double target;
        double step;
    };

    // The frame loop for a fixed channel count, so the per-sample loops unroll.
    template <std::uint64_t Channels>
    std::uint64_t processFrames(double* samples, std::uint64_t frames, const BlockSettings& block);
    template <std::uint64_t Channels>
    void cleanAndBoost(double* run, std::uint64_t count, bool endsBlock, const BlockSettings& block);
    void neededGains(const double* run, std::uint64_t count, const BlockSettings& block,
                     double* gains);
    void smoothGains(double* gains, std::uint64_t count);
    template <std::uint64_t Channels>
    std::uint64_t delayAndApply(double* samples, double* run, std::uint64_t count,
                                const double* gains, std::uint64_t written);

    double sampleRate_ = 0.0;
    double boost_ = 1.0;
    std::uint64_t unityRun_ = 0;
    bool prepared_ = false;
    std::uint64_t channels_ = 0;
    std::uint64_t smoothing_ = 1;
    std::uint64_t latency_ = 0;
    std::uint64_t oneSecond_ = 1;
    std::uint64_t hold_ = 1;
    TruePeakDetector detector_;
    std::vector<double> delay_;
    std::uint64_t delayPosition_ = 0;
    std::vector<double> ring_;
    std::size_t ringPosition_ = 0;
    double ringSum_ = 0.0;
    // The smallest needed gain over the hold plus the latency, this frame included.
    WindowMinimum held_;
    std::uint64_t counter_ = 0;
};

}  // namespace Corvelane
