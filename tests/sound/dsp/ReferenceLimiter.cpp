// The stage as it stood before it was made faster, kept as the oracle for bit-identical output.
#include "tests/sound/dsp/ReferenceLimiter.h"

#include "sound/dsp/detail/DspMath.h"

#include <algorithm>
#include <cmath>

namespace CorvelaneTest {

using namespace Corvelane;

// Aims 0.05 dB under ceilingDb, so the gain worked out from it leaves a small margin below the
// nominal ceiling.
double ReferenceLimiter::ceilingFactor()
{
    return DspMath::dbToGain(ceilingDb - 0.05);
}

// Sizes every buffer for one format and ends in a reset. prepared_ drops first, so a refused
// format leaves process handing blocks back untouched.
void ReferenceLimiter::prepare(double sampleRate, std::uint64_t channels)
{
    prepared_ = false;
    channels_ = channels;
    // The negated comparison also refuses a NaN rate, which a plain "less than" would let through.
    if (channels < 1 || channels > maxChannels || !(sampleRate >= 8000.0))
        return;
    sampleRate_ = sampleRate;
    smoothing_ = static_cast<std::uint64_t>(std::max<std::int64_t>(DspMath::nearest(0.005 * sampleRate), 1));
    oneSecond_ = static_cast<std::uint64_t>(std::max<std::int64_t>(DspMath::nearest(sampleRate), 1));
    detector_.prepare(sampleRate, channels);
    // The detector must be prepared before its delay is read. At 48 kHz smoothing_ is 240, so a
    // detector delay of 16 frames gives a latency of 256.
    latency_ = detector_.delayFrames() + smoothing_;
    delay_.assign(latency_ * channels, 0.0);
    // One slot more than smoothing_: when a peak leaves the delay line, the held gains from its
    // detection up to that frame fill the whole ring, so their average has fully reached the
    // needed reduction.
    ring_.assign(smoothing_ + 1, 1.0);
    // Live entries have distinct stamps at most hold + latency_ old, and a new one is pushed
    // before the old are expired. With hold capped at oneSecond_, that is the largest count the
    // queue can reach.
    queue_.assign(latency_ + oneSecond_ + 2, HeldGain{0, 1.0});
    reset();
    prepared_ = true;
}

// Returns to unity gain with a silent delay line. Zeroing counter_ makes process withhold the
// first latency_ frames again.
void ReferenceLimiter::reset()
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

// The detector is fed even while the limiter is off, so its history is current when limiting comes
// on. A peak of 1.2 against a ceiling of 0.9 needs a gain of 0.75.
double ReferenceLimiter::neededGain(const double* frame, bool on, double ceiling)
{
    const double peak = detector_.process(frame, on);
    return on && peak > ceiling ? ceiling / peak : 1.0;
}

// A monotonic queue of the smallest gains: every entry at the back that needs no more reduction
// than the new one can never be the minimum again, so the front is always the window's minimum.
double ReferenceLimiter::holdMinimum(double gain, std::uint64_t hold)
{
    const std::size_t capacity = queue_.size();
    auto slot = [&](std::size_t offset) {
        const std::size_t at = queueHead_ + offset;
        return at >= capacity ? at - capacity : at;
    };
    // Equal gains are dropped too, because the newer stamp lasts longer. With 0.5, 0.8, 0.9
    // queued, a new 0.8 leaves 0.5 and itself.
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

// Moving average over the ring, updated by the difference between the incoming and outgoing value,
// which turns a sudden drop of the held gain into a ramp.
double ReferenceLimiter::smoothedGain(double held)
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
    // More than smoothing_ ones in a row means the ring holds nothing but ones. Setting the sum
    // exactly then gives a gain of exactly 1.0, without rounding residue.
    unityRun_ = held == 1.0 ? unityRun_ + 1 : 0;
    if (unityRun_ > smoothing_)
        ringSum_ = static_cast<double>(length);
    return std::min(ringSum_ / static_cast<double>(length), 1.0);
}

std::uint64_t ReferenceLimiter::process(double* samples, std::uint64_t frames, std::uint64_t channels)
{
    if (!prepared_ || !samples || channels != channels_ || frames == 0)
        return frames;
    const bool on = enabled.load(std::memory_order_relaxed);
    const double boostSetting = DspMath::clampTo(boostDb.load(std::memory_order_relaxed), 0.0,
                                                 maxBoostDb);
    // The upper bound must match the one second for which prepare sized the queue.
    const std::uint64_t hold = static_cast<std::uint64_t>(std::clamp<std::int64_t>(
        DspMath::nearest(holdMs * 0.001 * sampleRate_), 1, static_cast<std::int64_t>(oneSecond_)));
    const double ceiling = ceilingFactor();
    const double target = on ? DspMath::dbToGain(boostSetting) : 1.0;
    const double step = (target - boost_) / static_cast<double>(frames);

    std::uint64_t written = 0;
    for (std::uint64_t frame = 0; frame < frames; ++frame) {
        double* sample = samples + frame * channels;
        // A NaN let in here would stay in the running sums and the delay line, so it becomes
        // silence before either sees it.
        for (std::uint64_t c = 0; c < channels; ++c) {
            if (!std::isfinite(sample[c]))
                sample[c] = 0.0;
        }
        if (boost_ != 1.0 || target != 1.0) {
            // The last frame takes the target itself, so no rounding error is left in boost_. From
            // 1.0 to 2.0 over four frames: 1.25, 1.5, 1.75, 2.0.
            boost_ = frame + 1 == frames ? target : boost_ + step;
            for (std::uint64_t c = 0; c < channels; ++c)
                sample[c] *= boost_;
        }
        const double held = holdMinimum(neededGain(sample, on, ceiling), hold);
        const double gain = smoothedGain(held);

        double* delayed = delay_.data() + delayPosition_ * channels;
        for (std::uint64_t c = 0; c < channels; ++c)
            std::swap(sample[c], delayed[c]);
        if (++delayPosition_ == latency_)
            delayPosition_ = 0;
        ++counter_;
        // The first latency_ outputs are just the delay line's initial zeros and are dropped. With
        // a latency of 256, a first block of 512 returns 256 frames, packed at the start; written
        // never passes frame, so no unread input is overwritten.
        if (counter_ > latency_) {
            double* out = samples + written * channels;
            for (std::uint64_t c = 0; c < channels; ++c)
                out[c] = sample[c] * gain;
            ++written;
        }
    }
    return written;
}

}  // namespace CorvelaneTest
