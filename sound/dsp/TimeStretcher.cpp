#include "sound/dsp/TimeStretcher.h"

#include "sound/dsp/detail/DspMath.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace Corvelane {

namespace {

// The input is trimmed only in steps of this many frames, so memory is not moved every window.
constexpr std::uint64_t trimFrames = 4096;

std::uint64_t atLeast(double value, std::uint64_t floor)
{
    return std::max(static_cast<std::uint64_t>(std::max(value, 0.0)), floor);
}

}  // namespace

void TimeStretcher::setSpeed(double speed)
{
    speed_.store(DspMath::clampTo(speed, minSpeed, maxSpeed), std::memory_order_relaxed);
}

bool TimeStretcher::passesThrough(double speed)
{
    return std::fabs(speed - 1.0) <= 0.001;
}

void TimeStretcher::prepare(double sampleRate, std::uint64_t channels)
{
    sampleRate_ = sampleRate;
    channels_ = std::max<std::uint64_t>(channels, 1);
    windowFrames_ = atLeast(sampleRate * 0.03, 64) & ~std::uint64_t{1};
    overlapFrames_ = windowFrames_ / 2;
    searchRadius_ = atLeast(sampleRate * 0.01, 8);
    searchStep_ = atLeast(sampleRate / 16000.0, 1);
    fade_.resize(overlapFrames_);
    // The search's working space, for the widest range it can meet.
    const std::size_t longest = (2 * searchRadius_ + overlapFrames_) / searchStep_ + 2;
    reference_.reserve(overlapFrames_ / searchStep_ + 1);
    decimated_.reserve(longest);
    energyPrefix_.reserve(longest + 1);
    correlations_.reserve(2 * searchRadius_ / searchStep_ + 1);
    correlator_.prepare(longest);
    for (std::uint64_t i = 0; i < overlapFrames_; ++i)
        fade_[i] = 0.5 - 0.5 * std::cos((static_cast<double>(i) + 0.5) * std::numbers::pi /
                                        static_cast<double>(overlapFrames_));
    reset();
}

void TimeStretcher::reset()
{
    input_.clear();
    mono_.clear();
    tail_.assign(overlapFrames_ * channels_, 0.0);
    inputStart_ = 0;
    continuation_ = 0;
    position_ = 0.0;
    primed_ = false;
}

std::uint64_t TimeStretcher::analysisIndex() const
{
    return static_cast<std::uint64_t>(DspMath::nearest(position_));
}

void TimeStretcher::appendInput(const double* frames, std::uint64_t frameCount)
{
    input_.insert(input_.end(), frames, frames + frameCount * channels_);
    const std::size_t at = mono_.size();
    mono_.resize(at + frameCount);
    for (std::uint64_t f = 0; f < frameCount; ++f) {
        const double* frame = frames + f * channels_;
        double sum = 0.0;
        for (std::uint64_t c = 0; c < channels_; ++c)
            sum += frame[c];
        mono_[at + f] = sum;
    }
}

void TimeStretcher::process(const double* frames, std::uint64_t frameCount,
                            std::vector<double>& output)
{
    const double speed = speed_.load(std::memory_order_relaxed);
    if (passesThrough(speed)) {
        // Held input is dropped too: stretched later, it would play after the sound that followed it.
        if (primed_ || !mono_.empty())
            reset();
        output.insert(output.end(), frames, frames + frameCount * channels_);
        return;
    }
    appendInput(frames, frameCount);
    while (heldEnd() >= analysisIndex() + windowFrames_ + searchRadius_)
        step(heldEnd(), speed, output);
}

void TimeStretcher::finish(std::vector<double>& output)
{
    const double speed = speed_.load(std::memory_order_relaxed);
    const std::uint64_t end = heldEnd();
    if (passesThrough(speed) || (!primed_ && mono_.empty())) {
        reset();
        return;
    }
    const std::uint64_t owed = static_cast<std::uint64_t>(
        DspMath::nearest(std::max(static_cast<double>(end) - position_, 0.0) / speed));
    const std::size_t begin = output.size();
    // The search keeps the last windows inside the stream where it can; a window that still
    // reaches past the end reads silence there, and the result is cut to length.
    std::uint64_t produced = 0;
    while (!primed_ || produced + overlapFrames_ < owed) {
        const std::uint64_t needed = analysisIndex() + windowFrames_ + searchRadius_;
        if (heldEnd() < needed) {
            const std::uint64_t padding = needed - heldEnd();
            input_.resize(input_.size() + padding * channels_, 0.0);
            mono_.resize(mono_.size() + padding, 0.0);
        }
        step(end, speed, output);
        produced += overlapFrames_;
    }
    output.insert(output.end(), tail_.begin(), tail_.end());
    produced += overlapFrames_;
    output.resize(begin + std::min(produced, owed) * channels_);
    reset();
}

// The window start in the search range whose beginning best continues the last window. Windows
// must end by SEARCHEND; near the end of a stream the range moves back to stay inside it.
std::uint64_t TimeStretcher::bestCandidate(std::uint64_t index, std::uint64_t searchEnd)
{
    if (searchEnd < windowFrames_ + inputStart_)
        return index;
    std::uint64_t first = index > searchRadius_ ? index - searchRadius_ : 0;
    first = std::max(first, inputStart_);
    const std::uint64_t last = std::min(index + searchRadius_, searchEnd - windowFrames_);
    if (first > last)
        first = std::max(inputStart_, last - std::min(last, 2 * searchRadius_));

    // Only every searchStep-th frame is compared, and candidates lie searchStep apart, so both
    // sides are gathered once into contiguous runs and correlated for every candidate at once.
    // The correlator's common factor scales every score alike, so the choice is unchanged.
    const std::size_t points = (overlapFrames_ + searchStep_ - 1) / searchStep_;
    const std::size_t candidates = (last - first) / searchStep_ + 1;
    reference_.resize(points);
    for (std::size_t j = 0; j < points; ++j)
        reference_[j] = mono_[continuation_ - inputStart_ + j * searchStep_];
    decimated_.resize(candidates - 1 + points);
    for (std::size_t j = 0; j < decimated_.size(); ++j)
        decimated_[j] = mono_[first - inputStart_ + j * searchStep_];

    // A candidate's energy is a difference of running sums of squares; the rounding this adds
    // is far below the 1e-9 that every score's denominator carries.
    energyPrefix_.resize(decimated_.size() + 1);
    energyPrefix_[0] = 0.0;
    for (std::size_t j = 0; j < decimated_.size(); ++j)
        energyPrefix_[j + 1] = energyPrefix_[j] + decimated_[j] * decimated_[j];

    correlations_.resize(candidates);
    correlator_.correlate(reference_.data(), points, decimated_.data(), candidates,
                          correlations_.data());
    std::size_t best = 0;
    double bestScore = 0.0;
    for (std::size_t i = 0; i < candidates; ++i) {
        const double energy = energyPrefix_[i + points] - energyPrefix_[i];
        const double score = correlations_[i] / std::sqrt(1e-9 + energy);
        if (i == 0 || score > bestScore) {
            bestScore = score;
            best = i;
        }
    }
    return first + best * searchStep_;
}

void TimeStretcher::emitWindow(std::uint64_t start, std::vector<double>& output)
{
    const std::size_t samples = overlapFrames_ * channels_;
    const double* window = input_.data() + (start - inputStart_) * channels_;
    const std::size_t at = output.size();
    output.resize(at + samples);
    double* out = output.data() + at;
    if (primed_) {
        for (std::uint64_t i = 0; i < overlapFrames_; ++i) {
            const double w = fade_[i];
            for (std::uint64_t c = 0; c < channels_; ++c) {
                const std::size_t s = i * channels_ + c;
                out[s] = (1.0 - w) * tail_[s] + w * window[s];
            }
        }
    } else {
        std::copy(window, window + samples, out);
        primed_ = true;
    }
    std::copy(window + samples, window + 2 * samples, tail_.begin());
}

void TimeStretcher::step(std::uint64_t searchEnd, double speed, std::vector<double>& output)
{
    const std::uint64_t index = analysisIndex();
    const std::uint64_t start = primed_ ? bestCandidate(index, searchEnd) : index;
    emitWindow(start, output);
    continuation_ = start + overlapFrames_;
    position_ += static_cast<double>(overlapFrames_) * speed;
    trimInput();
}

void TimeStretcher::trimInput()
{
    const std::uint64_t index = analysisIndex();
    std::uint64_t keepFrom = index > searchRadius_ ? index - searchRadius_ : 0;
    keepFrom = std::min(keepFrom, continuation_);
    if (keepFrom <= inputStart_ + trimFrames)
        return;
    const std::uint64_t drop = keepFrom - inputStart_;
    input_.erase(input_.begin(), input_.begin() + static_cast<std::ptrdiff_t>(drop * channels_));
    mono_.erase(mono_.begin(), mono_.begin() + static_cast<std::ptrdiff_t>(drop));
    inputStart_ = keepFrom;
}

}  // namespace Corvelane
