#include "sound/dsp/TruePeakDetector.h"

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

// Four running sums keep the multiply-adds independent of each other.
double dot(const double* a, const double* b, std::size_t n)
{
    double s0 = 0.0, s1 = 0.0, s2 = 0.0, s3 = 0.0;
    std::size_t i = 0;
    for (; i + 4 <= n; i += 4) {
        s0 += a[i] * b[i];
        s1 += a[i + 1] * b[i + 1];
        s2 += a[i + 2] * b[i + 2];
        s3 += a[i + 3] * b[i + 3];
    }
    for (; i < n; ++i)
        s0 += a[i] * b[i];
    return (s0 + s1) + (s2 + s3);
}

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
    reversed_.assign(phases_.size(), std::vector<double>(historyLength_, 0.0));
    for (std::size_t p = 0; p < phases_.size(); ++p)
        std::reverse_copy(phases_[p].begin(), phases_[p].end(),
                          reversed_[p].end() - static_cast<std::ptrdiff_t>(phases_[p].size()));
    history_.assign(channels_ * historyLength_ * 2, 0.0);
    position_ = 0;
}

void TruePeakDetector::reset()
{
    std::fill(history_.begin(), history_.end(), 0.0);
    position_ = 0;
}

double TruePeakDetector::process(const double* frame, bool measure)
{
    const std::size_t length = historyLength_;
    double peak = 0.0;
    for (std::uint64_t c = 0; c < channels_; ++c) {
        double* ring = history_.data() + c * length * 2;
        ring[position_] = frame[c];
        ring[position_ + length] = frame[c];
        if (!measure)
            continue;
        if (factor_ == 1) {
            peak = std::max(peak, std::fabs(frame[c]));
            continue;
        }
        // Oldest to newest: the newest sample lies at position + length.
        const double* window = ring + position_ + 1;
        for (const std::vector<double>& taps : reversed_)
            peak = std::max(peak, std::fabs(dot(window, taps.data(), length)));
    }
    if (++position_ == length)
        position_ = 0;
    return peak;
}

}  // namespace Corvelane
