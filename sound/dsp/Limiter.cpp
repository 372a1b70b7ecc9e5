#include "sound/dsp/Limiter.h"

#include "sound/dsp/detail/DspMath.h"

#include <algorithm>
#include <cfloat>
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
    hold_ = static_cast<std::uint64_t>(std::clamp<std::int64_t>(
        DspMath::nearest(holdMs * 0.001 * sampleRate), 1, static_cast<std::int64_t>(oneSecond_)));
    detector_.prepare(sampleRate, channels);
    latency_ = detector_.delayFrames() + smoothing_;
    delay_.assign(latency_ * channels, 0.0);
    ring_.assign(smoothing_ + 1, 1.0);
    held_.prepare(hold_ + latency_ + 1);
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
    held_.reset();
    boost_ = 1.0;
    unityRun_ = 0;
    counter_ = 0;
    detector_.reset();
}

// The moving average of the held gains over the ring, in place: the running sums frame by
// frame, then their quotients, which do not depend on one another.
void Limiter::smoothGains(double* gains, std::uint64_t count)
{
    double* ring = ring_.data();
    const std::size_t length = ring_.size();
    // A long run of unity has filled the ring with 1.0 and holds the sum at its length: while
    // the held gain stays 1, so does the average, and only the position moves.
    if (unityRun_ > smoothing_ && std::all_of(gains, gains + count, [](double held) { return held == 1.0; })) {
        ringPosition_ = (ringPosition_ + count) % length;
        unityRun_ += count;
        return;
    }
    std::size_t position = ringPosition_;
    double sum = ringSum_;
    std::uint64_t unityRun = unityRun_;
    for (std::uint64_t i = 0; i < count; ++i) {
        const double held = gains[i];
        sum += held - ring[position];
        ring[position] = held;
        if (++position == length) {
            position = 0;
            // Once per turn of the ring the sum is taken afresh, so rounding never accumulates
            // above the ceiling however long the limiter works.
            sum = 0.0;
            for (std::size_t k = 0; k < length; ++k)
                sum += ring[k];
        }
        unityRun = held == 1.0 ? unityRun + 1 : 0;
        if (unityRun > smoothing_)
            sum = static_cast<double>(length);
        gains[i] = sum;
    }
    ringPosition_ = position;
    ringSum_ = sum;
    unityRun_ = unityRun;
    const double divisor = static_cast<double>(length);
    for (std::uint64_t i = 0; i < count; ++i) {
        const double average = gains[i] / divisor;
        gains[i] = average < 1.0 ? average : 1.0;
    }
}

std::uint64_t Limiter::process(double* samples, std::uint64_t frames, std::uint64_t channels)
{
    if (!prepared_ || !samples || channels != channels_ || frames == 0)
        return frames;
    const bool on = enabled.load(std::memory_order_relaxed);
    const double boostSetting = DspMath::clampTo(boostDb.load(std::memory_order_relaxed), 0.0,
                                                 maxBoostDb);
    const double target = on ? DspMath::dbToGain(boostSetting) : 1.0;
    const BlockSettings block{on, ceilingFactor(), target,
                              (target - boost_) / static_cast<double>(frames)};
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

// In runs, each step over the whole run before the next: the clean-up and boost, the peaks, the
// held and smoothed gains, then the delay. Every step sees the frames in order, as one frame at
// a time would; the runs keep the detector's convolutions and the gain's running state from
// waiting on one another.
template <std::uint64_t Channels>
std::uint64_t Limiter::processFrames(double* samples, std::uint64_t frames, const BlockSettings& block)
{
    constexpr std::uint64_t runFrames = 128;
    double gains[runFrames];
    std::uint64_t written = 0;
    for (std::uint64_t start = 0; start < frames; start += runFrames) {
        const std::uint64_t count = std::min(runFrames, frames - start);
        double* run = samples + start * Channels;
        cleanAndBoost<Channels>(run, count, start + count == frames, block);
        neededGains(run, count, block, gains);
        held_.push(gains, count);
        smoothGains(gains, count);
        written = delayAndApply<Channels>(samples, run, count, gains, written);
    }
    return written;
}

// Non-finite samples become 0; the boost ramps towards its target and lands on it exactly at
// the block's last frame.
template <std::uint64_t Channels>
void Limiter::cleanAndBoost(double* run, std::uint64_t count, bool endsBlock, const BlockSettings& block)
{
    for (std::uint64_t i = 0; i < count * Channels; ++i)
        run[i] = std::fabs(run[i]) <= DBL_MAX ? run[i] : 0.0;
    if (boost_ == 1.0 && block.target == 1.0)
        return;
    // A boost at its target moves by a step of zero: it stays the same to the bit.
    double boost = boost_;
    if (block.step == 0.0) {
        for (std::uint64_t i = 0; i < count * Channels; ++i)
            run[i] *= boost;
        return;
    }
    for (std::uint64_t i = 0; i < count; ++i) {
        boost = endsBlock && i + 1 == count ? block.target : boost + block.step;
        for (std::uint64_t c = 0; c < Channels; ++c)
            run[i * Channels + c] *= boost;
    }
    boost_ = boost;
}

void Limiter::neededGains(const double* run, std::uint64_t count, const BlockSettings& block,
                          double* gains)
{
    if (!block.on) {
        detector_.recordOnly(run, count);
        std::fill(gains, gains + count, 1.0);
        return;
    }
    detector_.peaksAbove(run, count, block.ceiling, gains);
    // The ceiling over itself is exactly 1, so every frame may divide (and the divisions run
    // side by side) where a peak at or below the ceiling, or not a number, needs no reduction.
    for (std::uint64_t i = 0; i < count; ++i)
        gains[i] = block.ceiling / (gains[i] > block.ceiling ? gains[i] : block.ceiling);
}

// Each frame of the run is exchanged with the oldest frame of the delay line; once the line has
// filled, the frame that comes out is written at the next output position with its gain.
template <std::uint64_t Channels>
std::uint64_t Limiter::delayAndApply(double* samples, double* run, std::uint64_t count,
                                     const double* gains, std::uint64_t written)
{
    if (counter_ >= latency_) {
        // Filled: every frame of the run comes out, so the line is worked in stretches up to its
        // end, with no test per frame. An output never lies past its own input.
        for (std::uint64_t i = 0; i < count;) {
            const std::uint64_t stretch = std::min(count - i, latency_ - delayPosition_);
            const double* sample = run + i * Channels;
            double* out = samples + (written + i) * Channels;
            double* delayed = delay_.data() + delayPosition_ * Channels;
            for (std::uint64_t k = 0; k < stretch; ++k) {
                for (std::uint64_t c = 0; c < Channels; ++c) {
                    const double leaving = delayed[k * Channels + c];
                    delayed[k * Channels + c] = sample[k * Channels + c];
                    out[k * Channels + c] = leaving * gains[i + k];
                }
            }
            delayPosition_ = delayPosition_ + stretch == latency_ ? 0 : delayPosition_ + stretch;
            i += stretch;
        }
        counter_ += count;
        return written + count;
    }
    for (std::uint64_t i = 0; i < count; ++i) {
        double* sample = run + i * Channels;
        double* delayed = delay_.data() + delayPosition_ * Channels;
        for (std::uint64_t c = 0; c < Channels; ++c)
            std::swap(sample[c], delayed[c]);
        if (++delayPosition_ == latency_)
            delayPosition_ = 0;
        ++counter_;
        if (counter_ > latency_) {
            double* out = samples + written * Channels;
            for (std::uint64_t c = 0; c < Channels; ++c)
                out[c] = sample[c] * gains[i];
            ++written;
        }
    }
    return written;
}

}  // namespace Corvelane
