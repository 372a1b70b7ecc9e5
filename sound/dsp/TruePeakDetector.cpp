#include "sound/dsp/TruePeakDetector.h"

#include "sound/dsp/VectorKernels.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace Corvelane {

namespace {

constexpr int tapsPerPhase = 32;
constexpr double kaiserBeta = 10.0;

double besselI0(double x)
{
    const double half = x / 2.0;
    double sum = 1.0;
    double term = 1.0;
    for (int k = 1; k < 50; ++k) {
        term *= half / k;
        const double squared = term * term;
        sum += squared;
        if (squared < 1e-18 * sum)
            break;
    }
    return sum;
}

double sinc(double x)
{
    if (x == 0.0)
        return 1.0;
    return std::sin(std::numbers::pi * x) / (std::numbers::pi * x);
}

std::uint32_t oversamplingFor(double sampleRate)
{
    if (sampleRate < 96000.0)
        return 4;
    if (sampleRate < 192000.0)
        return 2;
    return 1;
}

std::vector<std::vector<double>> designPhases(std::uint32_t factor)
{
    if (factor == 1)
        return {{1.0}};
    const int n = tapsPerPhase * static_cast<int>(factor) + 1;
    const double centre = tapsPerPhase / 2.0 * factor;
    const double norm = besselI0(kaiserBeta);
    std::vector<double> prototype(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        const double r = (i - centre) / centre;
        const double window = besselI0(kaiserBeta * std::sqrt(std::max(0.0, 1.0 - r * r))) / norm;
        prototype[static_cast<std::size_t>(i)] = sinc((i - centre) / factor) * window;
    }
    std::vector<std::vector<double>> phases(factor);
    for (std::uint32_t p = 0; p < factor; ++p) {
        for (std::size_t i = p; i < prototype.size(); i += factor)
            phases[p].push_back(prototype[i]);
        double sum = 0.0;
        for (double tap : phases[p])
            sum += tap;
        for (double& tap : phases[p])
            tap /= sum;
    }
    return phases;
}

// Every phase over one window at once: tap j of all phases lies side by side, so the phases'
// sums run in parallel; each phase keeps four partial sums over interleaved taps so the
// additions do not wait on one another.
template <std::uint32_t Factor>
double largestPhase(const double* window, const double* interleaved, std::size_t length)
{
    constexpr std::size_t lanes = 4;
    double sums[lanes][Factor] = {};
    std::size_t j = 0;
    for (; j + lanes <= length; j += lanes) {
        for (std::size_t lane = 0; lane < lanes; ++lane) {
            const double sample = window[j + lane];
            const double* taps = interleaved + (j + lane) * Factor;
            for (std::uint32_t p = 0; p < Factor; ++p)
                sums[lane][p] += taps[p] * sample;
        }
    }
    for (; j < length; ++j) {
        for (std::uint32_t p = 0; p < Factor; ++p)
            sums[0][p] += interleaved[j * Factor + p] * window[j];
    }
    double peak = 0.0;
    for (std::uint32_t p = 0; p < Factor; ++p)
        peak = std::max(peak, std::fabs((sums[0][p] + sums[1][p]) + (sums[2][p] + sums[3][p])));
    return peak;
}

template <std::uint32_t Factor>
void largestPhases(const double* first, std::size_t stride, std::size_t count,
                   const double* interleaved, std::size_t length, double* largest)
{
    for (std::size_t c = 0; c < count; ++c)
        largest[c] = largestPhase<Factor>(first + c * stride, interleaved, length);
}

TruePeakKernels::Kernel kernelFor(std::uint32_t factor)
{
    if (factor == 4)
        return largestPhases<4>;
    if (factor == 2)
        return largestPhases<2>;
    return nullptr;
}

TruePeakKernels::RunKernel runKernelFor(std::uint32_t factor, std::size_t length)
{
    if (length != 33 || factor == 1 || !avx2KernelsUsable())
        return nullptr;
    if (avx512KernelsUsable())
        return factor == 4 ? TruePeakKernels::framesOfFourPhasesAvx512
                           : TruePeakKernels::framesOfTwoPhasesAvx512;
    return factor == 4 ? TruePeakKernels::framesOfFourPhasesAvx2
                       : TruePeakKernels::framesOfTwoPhasesAvx2;
}

// The computed convolution differs from the exact one by far less than this share of the sum
// of |tap| x |sample| (33 terms in double precision), and so does the computed bound.
constexpr double roundingRoom = 1e-9;

}  // namespace

void TruePeakDetector::prepare(double sampleRate, std::uint64_t channels)
{
    channels_ = std::clamp<std::uint64_t>(channels, 1, maxChannels);
    factor_ = oversamplingFor(sampleRate);
    delay_ = factor_ == 1 ? 0 : tapsPerPhase / 2;
    phases_ = designPhases(factor_);
    historyLength_ = 0;
    for (const std::vector<double>& phase : phases_)
        historyLength_ = std::max(historyLength_, phase.size());
    // Reversed (oldest sample first) and aligned to the newest sample; shorter phases start
    // with zeros.
    interleaved_.assign(historyLength_ * factor_, 0.0);
    for (std::size_t p = 0; p < phases_.size(); ++p) {
        const std::vector<double>& taps = phases_[p];
        for (std::size_t i = 0; i < taps.size(); ++i)
            interleaved_[(historyLength_ - 1 - i) * factor_ + p] = taps[i];
    }
    stride_ = historyLength_ + runCapacity + readAhead;
    history_.assign(channels_ * stride_, 0.0);
    next_ = historyLength_;
    kernel_ = kernelFor(factor_);
    runKernel_ = runKernelFor(factor_, historyLength_);
    phaseBound_ = 0.0;
    for (const std::vector<double>& phase : phases_) {
        double sum = 0.0;
        for (double tap : phase)
            sum += std::fabs(tap);
        phaseBound_ = std::max(phaseBound_, sum);
    }
    ceiling_ = 0.0;
    quietLimit_ = 0.0;
    sinceLoud_ = historyLength_;
}

void TruePeakDetector::reset()
{
    std::fill(history_.begin(), history_.end(), 0.0);
    next_ = historyLength_;
    sinceLoud_ = historyLength_;
}

double TruePeakDetector::process(const double* frame, bool measuring)
{
    makeRoom(1);
    double loud = 0.0;
    recordRun(frame, 1, &loud);
    double peak = 0.0;
    if (measuring)
        measureRun(next_ - 1, 1, &peak);
    return peak;
}

double TruePeakDetector::peakAbove(const double* frame, double ceiling)
{
    double peak = 0.0;
    peaksAbove(frame, 1, ceiling, &peak);
    return peak;
}

void TruePeakDetector::peaksAbove(const double* frames, std::size_t count, double ceiling,
                                  double* peaks)
{
    if (ceiling != ceiling_)
        setCeiling(ceiling);
    for (std::size_t done = 0; done < count; done += runCapacity) {
        const std::size_t n = std::min(runCapacity, count - done);
        peaksOfRun(frames + done * channels_, n, peaks + done);
    }
}

void TruePeakDetector::recordOnly(const double* frames, std::size_t count)
{
    for (std::size_t done = 0; done < count; done += runCapacity) {
        const std::size_t n = std::min(runCapacity, count - done);
        double measured[runCapacity];
        makeRoom(n);
        recordRun(frames + done * channels_, n, measured);
    }
}

// Records the run, noting in PEAKS which frames the shortcut lets pass, then measures the
// stretch from the first frame that needs it to the last.
void TruePeakDetector::peaksOfRun(const double* frames, std::size_t count, double* peaks)
{
    makeRoom(count);
    const std::size_t first = next_;
    recordRun(frames, count, peaks);
    std::size_t from = 0;
    while (from < count && peaks[from] == 0.0)
        ++from;
    std::size_t to = count;
    while (to > from && peaks[to - 1] == 0.0)
        --to;
    if (from == to)
        return;
    double measuredPeaks[runCapacity];
    measureRun(first + from, to - from, measuredPeaks);
    for (std::size_t i = from; i < to; ++i)
        peaks[i] = peaks[i] != 0.0 ? measuredPeaks[i - from] : 0.0;
}

void TruePeakDetector::makeRoom(std::size_t count)
{
    if (next_ + count <= historyLength_ + runCapacity)
        return;
    // The newest window stays whole, as setCeiling looks back over it.
    const std::size_t kept = historyLength_;
    for (std::uint64_t c = 0; c < channels_; ++c) {
        double* samples = history_.data() + c * stride_;
        std::copy(samples + next_ - kept, samples + next_, samples);
    }
    next_ = kept;
}

// Appends COUNT frames (there must be room) to every channel's history; MEASURED[i] becomes 1
// where frame i's window holds a sample above the quiet limit, else 0.
void TruePeakDetector::recordRun(const double* frames, std::size_t count, double* measured)
{
    const std::size_t channels = channels_;
    const std::size_t stride = stride_;
    const std::size_t length = historyLength_;
    const double limit = quietLimit_;
    double* history = history_.data() + next_;
    std::size_t sinceLoud = sinceLoud_;
    for (std::size_t i = 0; i < count; ++i) {
        const double* frame = frames + i * channels;
        // The loudest magnitude, passing over what is not a number as "above the limit" does.
        double loudest = 0.0;
        for (std::size_t c = 0; c < channels; ++c) {
            history[c * stride + i] = frame[c];
            const double magnitude = std::fabs(frame[c]);
            loudest = loudest < magnitude ? magnitude : loudest;
        }
        // Without branches: on music the samples cross the limit at random.
        const std::size_t grown = sinceLoud + 1 < length ? sinceLoud + 1 : length;
        sinceLoud = grown & (std::size_t{0} - static_cast<std::size_t>(!(loudest > limit)));
        measured[i] = static_cast<double>(sinceLoud < length);
    }
    sinceLoud_ = sinceLoud;
    next_ += count;
}

void TruePeakDetector::measureRun(std::size_t first, std::size_t count, double* peaks) const
{
    const double* oldest = history_.data() + first + 1 - historyLength_;
    if (runKernel_) {
        runKernel_(oldest, stride_, channels_, interleaved_.data(), historyLength_, count, peaks);
        return;
    }
    for (std::size_t i = 0; i < count; ++i) {
        double largest[maxChannels];
        if (kernel_) {
            kernel_(oldest + i, stride_, channels_, interleaved_.data(), historyLength_, largest);
        } else {
            for (std::uint64_t c = 0; c < channels_; ++c)
                largest[c] = std::fabs(oldest[c * stride_ + i]);
        }
        double peak = 0.0;
        for (std::uint64_t c = 0; c < channels_; ++c)
            peak = std::max(peak, largest[c]);
        peaks[i] = peak;
    }
}

// Finds the newest frame of the history above the new limit, so the shortcut stays exact when
// the ceiling changes.
void TruePeakDetector::setCeiling(double ceiling)
{
    ceiling_ = ceiling;
    quietLimit_ = ceiling / (phaseBound_ * (1.0 + roundingRoom));
    const std::size_t length = historyLength_;
    sinceLoud_ = length;
    for (std::size_t age = 0; age < length && sinceLoud_ == length; ++age) {
        const std::size_t at = next_ - 1 - age;
        for (std::uint64_t c = 0; c < channels_; ++c) {
            if (std::fabs(history_[c * stride_ + at]) > quietLimit_)
                sinceLoud_ = age;
        }
    }
}

}  // namespace Corvelane
