// Headphone crossfeed for two-channel sound: a low-passed copy of each channel, delayed by
// 50 us, fed into the other. prepare and process belong to the decode thread (prepare while it
// is not running); enabled, preset, setAmount and requestReset may be used from any thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

namespace Corvelane {

class Crossfeed {
public:
    struct Preset {
        double cornerHz;
        double crossGainDb;  // at amount 1
    };
    static const Preset presets[4];

    std::atomic<bool> enabled{false};
    std::atomic<std::int32_t> preset{1};  // 0 to 3; other values are read as the nearest

    void setAmount(double amount);
    double amount() const { return amount_.load(std::memory_order_relaxed); }

    void prepare(double sampleRate, std::int32_t channels);
    void process(double* samples, std::int32_t frames);
    void requestReset();
    bool isActive() const;

    // The prepared delay: whole frames, the fraction and the delay-line length.
    std::int32_t wholeDelay() const { return delay_; }
    double fractionalDelay() const { return fraction_; }
    std::size_t delayLineLength() const { return left_.size(); }

private:
    struct Glide {
        double current = 0.0;
        double target = 0.0;
        double step = 0.0;
        std::int32_t stepsLeft = 0;

        void retarget(double value, std::int32_t rampFrames);
        void advance();
    };

    double coefficientFor(std::int32_t presetIndex) const;
    void clearLines();

    double sampleRate_ = 48000.0;
    std::int32_t channels_ = 0;
    std::int32_t rampFrames_ = 1;
    std::int32_t delay_ = 0;
    double fraction_ = 0.0;
    std::int32_t mask_ = 3;
    std::vector<double> left_;
    std::vector<double> right_;
    std::int32_t writePosition_ = 0;
    double lpLeft_ = 0.0;
    double lpRight_ = 0.0;
    double lpDelayedLeft_ = 0.0;
    double lpDelayedRight_ = 0.0;
    Glide crossGain_;
    Glide coefficient_;
    bool idle_ = true;
    std::atomic<double> amount_{1.0};
    std::atomic<bool> resetRequested_{false};
    std::atomic<bool> active_{false};
};

}  // namespace Corvelane
