// The stage as it stood before it was made faster, kept as the oracle for bit-identical output.
#include "tests/sound/dsp/ReferenceTruePeakDetector.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace CorvelaneTest {

namespace {

constexpr int tapsPerPhase = 32;
constexpr double kaiserBeta = 10.0;

// Sums the power series of the Bessel function: term holds (x/2)^k / k!, and its square is what
// gets added. It stops once a square no longer matters at double precision, or after 49 terms.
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
    // The limit at zero, where the formula would divide zero by zero.
    if (x == 0.0)
        return 1.0;
    return std::sin(std::numbers::pi * x) / (std::numbers::pi * x);
}

// The bounds belong to the higher band: exactly 96000 gives 2 and exactly 192000 gives 1.
std::uint32_t oversamplingFor(double sampleRate)
{
    if (sampleRate < 96000.0)
        return 4;
    if (sampleRate < 192000.0)
        return 2;
    return 1;
}

// Designs one Kaiser-windowed sinc low-pass and deals its taps out in turn to the phases. At
// factor 4 there are 129 taps centred on 64: phase 0 gets taps 0, 4, ... 128, which is 33, and the
// other phases get 32 each.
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
        // r runs from -1 to 1 across the filter; the max keeps rounding at the ends from putting a
        // negative number under the root.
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
        // Each phase is scaled to sum to one, so a constant input reads at its own level in every
        // phase.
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
    // Takes the taps left over after the groups of four: 33 taps make eight groups and one tap
    // here.
    for (; j < length; ++j) {
        for (std::uint32_t p = 0; p < Factor; ++p)
            sums[0][p] += interleaved[j * Factor + p] * window[j];
    }
    double peak = 0.0;
    // The grouping of these additions decides the rounding, so another order could change the last
    // bits of the result.
    for (std::uint32_t p = 0; p < Factor; ++p)
        peak = std::max(peak, std::fabs((sums[0][p] + sums[1][p]) + (sums[2][p] + sums[3][p])));
    return peak;
}

}  // namespace

// Builds the filter and its history for one format; everything process indexes is sized here, so
// it must run first.
void ReferenceTruePeakDetector::prepare(double sampleRate, std::uint64_t channels)
{
    channels_ = std::clamp<std::uint64_t>(channels, 1, maxChannels);
    factor_ = oversamplingFor(sampleRate);
    // Half the taps of a phase: the prototype's centre, 64 at factor 4, lies 16 input frames in.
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
        // Tap 0 meets the newest sample, so it goes last. With a history of 33, a 32-tap phase
        // fills slots 32 down to 1 and slot 0 keeps its zero.
        for (std::size_t i = 0; i < taps.size(); ++i)
            interleaved_[(historyLength_ - 1 - i) * factor_ + p] = taps[i];
    }
    history_.assign(channels_ * historyLength_ * 2, 0.0);
    position_ = 0;
}

void ReferenceTruePeakDetector::reset()
{
    std::fill(history_.begin(), history_.end(), 0.0);
    position_ = 0;
}

// Writes each channel's sample into its doubled ring, then runs the filter over the window that
// ends at that sample. The history is written even when not measuring, so a later measurement
// starts from real past samples.
double ReferenceTruePeakDetector::process(const double* frame, bool measure)
{
    const std::size_t length = historyLength_;
    double peak = 0.0;
    for (std::uint64_t c = 0; c < channels_; ++c) {
        double* ring = history_.data() + c * length * 2;
        ring[position_] = frame[c];
        // The second copy saves the window from wrapping: with length 33 and position 0, it spans
        // slots 1 to 33 and ends on this sample.
        ring[position_ + length] = frame[c];
        if (!measure)
            continue;
        if (factor_ == 1) {
            peak = std::max(peak, std::fabs(frame[c]));
            continue;
        }
        // Oldest to newest: the newest sample lies at position + length.
        const double* window = ring + position_ + 1;
        const double largest = factor_ == 4 ? largestPhase<4>(window, interleaved_.data(), length)
                                            : largestPhase<2>(window, interleaved_.data(), length);
        peak = std::max(peak, largest);
    }
    // All channels share one position, so it moves on only after the last of them is written.
    if (++position_ == length)
        position_ = 0;
    return peak;
}

}  // namespace CorvelaneTest
