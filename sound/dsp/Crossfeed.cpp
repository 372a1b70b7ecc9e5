/*
 * Mixes into each channel the delayed lows of the other and takes out a matching share of its own
 * lows, in place, block by block. prepare sizes the delay lines and must come before process,
 * which does nothing until two channels are set. Other threads only store atomics; process reads
 * them once per block and glides the cross gain and the filter coefficient to the new values.
 * Switching off is a glide to zero gain, after which the stage goes idle and leaves the samples
 * alone.
 */
#include "sound/dsp/Crossfeed.h"

#include "sound/dsp/detail/DspMath.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace Corvelane {

const Crossfeed::Preset Crossfeed::presets[4] = {
    {650.0, -9.5},
    {700.0, -6.0},
    {700.0, -4.5},
    {700.0, -3.0},
};

namespace {

// One-pole low-pass in trapezoidal form, w = (x - s)g, y = s + w, s' = y + w, written out as
// y = gx + (1 - g)s and s' = 2gx + (1 - 2g)s so the state's own recurrence is one multiply-add.
struct LowPassCoefficients {
    double g, oneMinusG, twoG, oneMinusTwoG;

    explicit LowPassCoefficients(double coefficient)
        : g(coefficient), oneMinusG(1.0 - coefficient), twoG(2.0 * coefficient),
          oneMinusTwoG(1.0 - 2.0 * coefficient)
    {
    }
};

inline double lowPass(double x, const LowPassCoefficients& k, double& state)
{
    const double y = k.g * x + k.oneMinusG * state;
    state = k.twoG * x + k.oneMinusTwoG * state;
    return y;
}

std::int32_t presetIndex(std::int32_t value)
{
    return std::clamp(value, 0, 3);
}

}  // namespace

// Called for every block, so an unchanged target must return early: otherwise a ramp under way
// would restart each time. A new target ramps from the current value, even in the middle of an
// earlier ramp.
void Crossfeed::Glide::retarget(double value, std::int32_t rampFrames)
{
    if (value == target)
        return;
    target = value;
    if (rampFrames > 1) {
        step = (value - current) / rampFrames;
        stepsLeft = rampFrames;
    } else {
        current = value;
        stepsLeft = 0;
    }
}

void Crossfeed::Glide::advance()
{
    if (stepsLeft <= 0)
        return;
    --stepsLeft;
    // The last step takes the target itself rather than the rounded sum, which lets process test
    // for a gain of exactly 0.
    current = stepsLeft == 0 ? target : current + step;
}

void Crossfeed::setAmount(double amount)
{
    amount_.store(DspMath::clampTo(amount, 0.0, 1.0), std::memory_order_relaxed);
}

void Crossfeed::requestReset()
{
    resetRequested_.store(true);
}

bool Crossfeed::isActive() const
{
    // Stays true after switching off until process has finished the fade, and is already true once
    // switched on, before the first block.
    return channels_ == 2 &&
           (active_.load(std::memory_order_relaxed) ||
            (enabled.load(std::memory_order_relaxed) && amount() > 0.0));
}

double Crossfeed::coefficientFor(std::int32_t index) const
{
    // The tangent places the corner exactly despite the frequency warping of the trapezoidal form.
    // With the rate held to at least 8000 Hz the preset corners stay far below half the rate, so
    // the tangent is finite and positive.
    const double t = std::tan(std::numbers::pi * presets[index].cornerHz / sampleRate_);
    return t / (1.0 + t);
}

void Crossfeed::clearLines()
{
    std::fill(left_.begin(), left_.end(), 0.0);
    std::fill(right_.begin(), right_.end(), 0.0);
    writePosition_ = 0;
    lpLeft_ = lpRight_ = lpDelayedLeft_ = lpDelayedRight_ = 0.0;
}

void Crossfeed::prepare(double sampleRate, std::int32_t channels)
{
    channels_ = channels;
    sampleRate_ = DspMath::clampTo(sampleRate, 8000.0, 768000.0);
    rampFrames_ = static_cast<std::int32_t>(std::max<std::int64_t>(DspMath::nearest(0.01 * sampleRate_), 1));
    // At 48000 Hz the delay is 2.4 frames: delay_ is 2, fraction_ 0.4, and the line grows from 4
    // to 8 frames to hold at least delay_ + 4.
    const double delay = sampleRate_ * 0.00005;
    delay_ = static_cast<std::int32_t>(std::floor(delay));
    fraction_ = delay - delay_;
    std::int32_t length = 4;
    while (length < delay_ + 4)
        length *= 2;
    // The length is a power of two, so masking wraps a position, including one that went negative
    // when the delay was subtracted.
    mask_ = length - 1;
    left_.assign(static_cast<std::size_t>(length), 0.0);
    right_.assign(static_cast<std::size_t>(length), 0.0);
    clearLines();
    crossGain_ = Glide{};
    const double g = coefficientFor(presetIndex(preset.load(std::memory_order_relaxed)));
    coefficient_ = Glide{g, g, 0.0, 0};
    idle_ = true;
    active_.store(false, std::memory_order_relaxed);
    resetRequested_.store(false);
}

void Crossfeed::process(double* samples, std::int32_t frames)
{
    if (channels_ != 2 || !samples || frames <= 0)
        return;
    // The exchange takes the request exactly once, and the clearing happens here because the lines
    // belong to the thread that runs process.
    if (resetRequested_.exchange(false))
        clearLines();
    const std::int32_t index = presetIndex(preset.load(std::memory_order_relaxed));
    const double level = amount();
    const double gainTarget = enabled.load(std::memory_order_relaxed) && level > 0.0
                                  ? DspMath::dbToGain(presets[index].crossGainDb) * level
                                  : 0.0;
    const double coefficientTarget = coefficientFor(index);

    // Leaving idle drops the history from before the pause and starts from zero gain, so the
    // effect fades in; the coefficient starts at its target, as nothing is audible yet to glide
    // from.
    if (idle_) {
        if (gainTarget <= 0.0)
            return;
        clearLines();
        crossGain_ = Glide{};
        coefficient_ = Glide{coefficientTarget, coefficientTarget, 0.0, 0};
        idle_ = false;
        active_.store(true, std::memory_order_relaxed);
    }
    crossGain_.retarget(gainTarget, rampFrames_);
    coefficient_.retarget(coefficientTarget, rampFrames_);

    // The states and lines live in locals for the block: the samples could alias the members,
    // and the filters' recurrences would otherwise go through memory at every frame.
    const double v = fraction_;
    double* left = left_.data();
    double* right = right_.data();
    std::int32_t position = writePosition_;
    double sLeft = lpLeft_, sRight = lpRight_, sDelayedLeft = lpDelayedLeft_,
           sDelayedRight = lpDelayedRight_;
    LowPassCoefficients k(coefficient_.current);
    double b = crossGain_.current;
    double norm = 1.0 / (1.0 + b);
    for (std::int32_t frame = 0; frame < frames; ++frame) {
        if (crossGain_.stepsLeft > 0 || coefficient_.stepsLeft > 0) {
            crossGain_.advance();
            coefficient_.advance();
            k = LowPassCoefficients(coefficient_.current);
            b = crossGain_.current;
            norm = 1.0 / (1.0 + b);
        }
        double* sample = samples + 2 * frame;
        const double l = sample[0];
        const double r = sample[1];
        // Written before the lines are read: at 8000 Hz delay_ is 0 and p is this very frame.
        left[position] = l;
        right[position] = r;
        const std::int32_t p = (position - delay_) & mask_;
        const std::int32_t q = (position - delay_ - 1) & mask_;
        // Linear interpolation between neighbouring frames: at 48000 Hz, 0.6 of the frame two back
        // plus 0.4 of the one three back.
        const double dl = (1.0 - v) * left[p] + v * left[q];
        const double dr = (1.0 - v) * right[p] + v * right[q];
        const double lpl = lowPass(l, k, sLeft);
        const double lpr = lowPass(r, k, sRight);
        const double lpdl = lowPass(dl, k, sDelayedLeft);
        const double lpdr = lowPass(dr, k, sDelayedRight);
        // A steady signal equal in both channels gives l - lpl + lpdr = l, so the sum is (1 + b) *
        // l and norm brings it back to its old level.
        sample[0] = (l + b * (l - lpl + lpdr)) * norm;
        sample[1] = (r + b * (r - lpr + lpdl)) * norm;
        position = (position + 1) & mask_;
    }
    writePosition_ = position;
    lpLeft_ = sLeft;
    lpRight_ = sRight;
    lpDelayedLeft_ = sDelayedLeft;
    lpDelayedRight_ = sDelayedRight;

    // Decaying states are cut to zero before they reach the subnormal range, where arithmetic can
    // be very slow.
    for (double* state : {&lpLeft_, &lpRight_, &lpDelayedLeft_, &lpDelayedRight_}) {
        if (std::fabs(*state) < 1e-15)
            *state = 0.0;
    }
    // One NaN or infinity in a state would feed itself through the recurrence for good; the sum
    // shows it in any of the four.
    if (!std::isfinite(lpLeft_ + lpRight_ + lpDelayedLeft_ + lpDelayedRight_))
        clearLines();
    if (crossGain_.stepsLeft == 0 && crossGain_.current == 0.0) {
        idle_ = true;
        active_.store(false, std::memory_order_relaxed);
    }
}

}  // namespace Corvelane
