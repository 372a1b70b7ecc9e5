#include "sound/dsp/Limiter.h"

#include "sound/dsp/detail/DspMath.h"

#include <algorithm>
#include <cmath>

namespace Corvelane {

double Limiter::ceilingFactor()
{
    return DspMath::dbToGain(ceilingDb - 0.05);
}

void Limiter::prepare(double sampleRate, std::uint64_t channels)
{
    prepared_ = false;
    channels_ = channels;
    if (channels < 1 || channels > maxChannels || !(sampleRate >= 8000.0))
        return;
    sampleRate_ = sampleRate;
    smoothing_ = static_cast<std::uint64_t>(std::max<std::int64_t>(DspMath::nearest(0.005 * sampleRate), 1));
    oneSecond_ = static_cast<std::uint64_t>(std::max<std::int64_t>(DspMath::nearest(sampleRate), 1));
    detector_.prepare(sampleRate, channels);
    latency_ = detector_.delayFrames() + smoothing_;
    delay_.assign(latency_ * channels, 0.0);
    ring_.assign(smoothing_ + 1, 1.0);
    queue_.assign(latency_ + oneSecond_ + 2, HeldGain{0, 1.0});
    reset();
    prepared_ = true;
}

void Limiter::reset()
{
    std::fill(delay_.begin(), delay_.end(), 0.0);
    delayPosition_ = 0;
    std::fill(ring_.begin(), ring_.end(), 1.0);
    ringPosition_ = 0;
    ringSum_ = static_cast<double>(ring_.size());
    queueHead_ = 0;
    queueCount_ = 0;
    boost_ = 1.0;
    unityRun_ = 0;
    counter_ = 0;
    detector_.reset();
}

// A monotonic queue of the smallest gains: every entry at the back that needs no more reduction
// than the new one can never be the minimum again, so the front is always the window's minimum.
inline double Limiter::holdMinimum(double gain, std::uint64_t hold)
{
    const std::size_t capacity = queue_.size();
    auto slot = [&](std::size_t offset) {
        const std::size_t at = queueHead_ + offset;
        return at >= capacity ? at - capacity : at;
    };
    while (queueCount_ > 0 && queue_[slot(queueCount_ - 1)].gain >= gain)
        --queueCount_;
    queue_[slot(queueCount_)] = {counter_, gain};
    ++queueCount_;
    while (queueCount_ > 1 && counter_ - queue_[queueHead_].stamp > hold + latency_) {
        queueHead_ = slot(1);
        --queueCount_;
    }
    return queue_[queueHead_].gain;
}

inline double Limiter::smoothedGain(double held)
{
    const std::size_t length = ring_.size();
    ringSum_ += held - ring_[ringPosition_];
    ring_[ringPosition_] = held;
    if (++ringPosition_ == length) {
        ringPosition_ = 0;
        // Once per turn of the ring the sum is taken afresh, so rounding never accumulates
        // above the ceiling however long the limiter works.
        ringSum_ = 0.0;
        for (double value : ring_)
            ringSum_ += value;
    }
    unityRun_ = held == 1.0 ? unityRun_ + 1 : 0;
    if (unityRun_ > smoothing_)
        ringSum_ = static_cast<double>(length);
    return std::min(ringSum_ / static_cast<double>(length), 1.0);
}

std::uint64_t Limiter::process(double* samples, std::uint64_t frames, std::uint64_t channels)
{
    if (!prepared_ || !samples || channels != channels_ || frames == 0)
        return frames;
    const bool on = enabled.load(std::memory_order_relaxed);
    const double boostSetting = DspMath::clampTo(boostDb.load(std::memory_order_relaxed), 0.0,
                                                 maxBoostDb);
    const std::uint64_t hold = static_cast<std::uint64_t>(std::clamp<std::int64_t>(
        DspMath::nearest(holdMs * 0.001 * sampleRate_), 1, static_cast<std::int64_t>(oneSecond_)));
    const double target = on ? DspMath::dbToGain(boostSetting) : 1.0;
    const BlockSettings block{on, ceilingFactor(), target,
                              (target - boost_) / static_cast<double>(frames), hold};
    switch (channels) {
    case 1: return processFrames<1>(samples, frames, block);
    case 2: return processFrames<2>(samples, frames, block);
    case 3: return processFrames<3>(samples, frames, block);
    case 4: return processFrames<4>(samples, frames, block);
    case 5: return processFrames<5>(samples, frames, block);
    case 6: return processFrames<6>(samples, frames, block);
    case 7: return processFrames<7>(samples, frames, block);
    default: return processFrames<8>(samples, frames, block);
    }
}

// In runs: first every frame's clean-up, boost and peak, then the gain and the delay frame by
// frame. The detector sees each frame as it would one at a time; the runs only keep its
// convolutions apart from the branches of the hold.
template <std::uint64_t Channels>
std::uint64_t Limiter::processFrames(double* samples, std::uint64_t frames, const BlockSettings& block)
{
    constexpr std::uint64_t runFrames = 64;
    double peaks[runFrames];
    std::uint64_t written = 0;
    for (std::uint64_t start = 0; start < frames; start += runFrames) {
        const std::uint64_t count = std::min(runFrames, frames - start);
        double* run = samples + start * Channels;
        for (std::uint64_t i = 0; i < count; ++i) {
            double* sample = run + i * Channels;
            for (std::uint64_t c = 0; c < Channels; ++c) {
                if (!std::isfinite(sample[c]))
                    sample[c] = 0.0;
            }
            if (boost_ != 1.0 || block.target != 1.0) {
                boost_ = start + i + 1 == frames ? block.target : boost_ + block.step;
                for (std::uint64_t c = 0; c < Channels; ++c)
                    sample[c] *= boost_;
            }
        }
        if (block.on)
            detector_.peaksAbove(run, count, block.ceiling, peaks);
        else
            detector_.recordOnly(run, count);

        for (std::uint64_t i = 0; i < count; ++i) {
            double* sample = run + i * Channels;
            const double needed = block.on && peaks[i] > block.ceiling ? block.ceiling / peaks[i] : 1.0;
            const double gain = smoothedGain(holdMinimum(needed, block.hold));
            double* delayed = delay_.data() + delayPosition_ * Channels;
            for (std::uint64_t c = 0; c < Channels; ++c)
                std::swap(sample[c], delayed[c]);
            if (++delayPosition_ == latency_)
                delayPosition_ = 0;
            ++counter_;
            if (counter_ > latency_) {
                double* out = samples + written * Channels;
                for (std::uint64_t c = 0; c < Channels; ++c)
                    out[c] = sample[c] * gain;
                ++written;
            }
        }
    }
    return written;
}

}  // namespace Corvelane
