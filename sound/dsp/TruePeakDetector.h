// The limiter's inter-sample peak meter: a polyphase interpolating low-pass (4x below 96 kHz,
// 2x below 192 kHz, none above) over up to eight channels. Owned and used by one thread.
#pragma once

#include "sound/dsp/detail/TruePeakKernels.h"

#include <cstdint>
#include <vector>

namespace Corvelane {

class TruePeakDetector {
public:
    static constexpr std::uint64_t maxChannels = 8;

    void prepare(double sampleRate, std::uint64_t channels);
    void reset();

    // Records one frame of the prepared channels; with MEASURE, returns the largest absolute
    // interpolated value over every phase and channel, else 0.
    double process(const double* frame, bool measure);

    // Records one frame like process with MEASURE, but returns 0 without convolving when no
    // phase can exceed CEILING: no sample of the window times the largest phase's sum of |taps|
    // (with room for rounding) reaches it. Otherwise the peak, as process returns it.
    double peakAbove(const double* frame, double ceiling);

    // peakAbove over COUNT interleaved frames in order, PEAKS[i] for frame i. A run of frames
    // keeps the convolutions of neighbouring frames overlapping in the processor.
    void peaksAbove(const double* frames, std::size_t count, double ceiling, double* peaks);
    // process without MEASURE over COUNT interleaved frames.
    void recordOnly(const double* frames, std::size_t count);

    // How many input frames the interpolated signal lags behind.
    std::uint64_t delayFrames() const { return delay_; }
    std::uint32_t oversampling() const { return factor_; }
    // Phase P's taps, first tap for the newest sample.
    const std::vector<double>& phase(std::uint32_t p) const { return phases_[p]; }

private:
    // The most frames one pass records before it measures them.
    static constexpr std::size_t runCapacity = 256;
    // What the run kernel may read past a window: it measures eight frames at a time.
    static constexpr std::size_t readAhead = 8;

    void recordRun(const double* frames, std::size_t count, double* measured);
    void makeRoom(std::size_t count);
    // PEAKS[i] for the COUNT frames recorded from index FIRST on.
    void measureRun(std::size_t first, std::size_t count, double* peaks) const;
    void peaksOfRun(const double* frames, std::size_t count, double* peaks);
    void setCeiling(double ceiling);

    std::uint64_t channels_ = 1;
    std::uint32_t factor_ = 1;
    std::uint64_t delay_ = 0;
    std::vector<std::vector<double>> phases_;
    // Tap j of every phase side by side (phases reversed and zero-padded to the history
    // length), so one pass over a contiguous window of the history measures all phases.
    std::vector<double> interleaved_;
    std::size_t historyLength_ = 1;
    // Per channel (stride_ doubles apart) the samples in order; frame index k's window is
    // [k + 1 - historyLength_, k]. When a run would not fit, the newest historyLength_ samples
    // move to the front, so every window is contiguous.
    std::vector<double> history_;
    std::size_t stride_ = 1;
    std::size_t next_ = 0;
    TruePeakKernels::Kernel kernel_ = nullptr;
    TruePeakKernels::RunKernel runKernel_ = nullptr;
    // The shortcut of peakAbove: the largest phase's sum of |taps|, the ceiling it was last
    // asked about, the sample magnitude above which a window must be measured, and how many
    // frames were recorded after the newest one above it.
    double phaseBound_ = 1.0;
    double ceiling_ = 0.0;
    double quietLimit_ = 0.0;
    std::size_t sinceLoud_ = 0;
};

}  // namespace Corvelane
