// The stage as it stood before it was made faster, kept as the oracle for bit-identical output.
// The limiter's inter-sample peak meter: a polyphase interpolating low-pass (4x below 96 kHz,
// 2x below 192 kHz, none above) over up to eight channels. Owned and used by one thread.
#pragma once

#include <cstdint>
#include <vector>

namespace CorvelaneTest {

class ReferenceTruePeakDetector {
public:
    static constexpr std::uint64_t maxChannels = 8;

    void prepare(double sampleRate, std::uint64_t channels);
    void reset();

    // Records one frame of the prepared channels; with MEASURE, returns the largest absolute
    // interpolated value over every phase and channel, else 0.
    double process(const double* frame, bool measure);

    // How many input frames the interpolated signal lags behind.
    std::uint64_t delayFrames() const { return delay_; }
    std::uint32_t oversampling() const { return factor_; }
    // Phase P's taps, first tap for the newest sample.
    const std::vector<double>& phase(std::uint32_t p) const { return phases_[p]; }

private:
    std::uint64_t channels_ = 1;
    std::uint32_t factor_ = 1;
    std::uint64_t delay_ = 0;
    std::vector<std::vector<double>> phases_;
    // Tap j of every phase side by side (phases reversed and zero-padded to the history
    // length), so one pass over a contiguous window of the doubled history measures all phases.
    std::vector<double> interleaved_;
    std::size_t historyLength_ = 1;
    // Per channel, the ring written twice (at i and i + length) so any window is contiguous.
    std::vector<double> history_;
    std::size_t position_ = 0;
};

}  // namespace CorvelaneTest
