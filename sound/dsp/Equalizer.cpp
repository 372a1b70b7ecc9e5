#include "sound/dsp/Equalizer.h"

#include "sound/dsp/detail/DspMath.h"

#include <algorithm>
#include <cmath>

namespace Corvelane {

namespace {

// Only the enabled sections run; the others are the identity.
struct ActiveSections {
    std::array<std::size_t, EqState::bandCount> index{};
    std::size_t count = 0;
};

}  // namespace

Equalizer::Equalizer() : published_(EqState{}) {}

void Equalizer::setState(const EqState& state)
{
    published_.publish(clampedState(state));
}

EqState Equalizer::state() const
{
    return *published_.load();
}

bool Equalizer::enabled() const
{
    return published_.load()->enabled;
}

bool Equalizer::isFlat(const EqState& state)
{
    if (!state.enabled || state.preGainDb != 0.0)
        return false;
    return std::all_of(state.bands.begin(), state.bands.end(), [](const EqBand& band) {
        const bool gainType = band.type == EqBand::Peaking || band.type == EqBand::LowShelf ||
                              band.type == EqBand::HighShelf;
        return !band.enabled || (gainType && band.gainDb == 0.0);
    });
}

void Equalizer::clearMemories()
{
    memories_ = {};
}

void Equalizer::process(double* samples, std::uint64_t frames, std::uint64_t channels,
                        double sampleRate)
{
    const std::shared_ptr<const EqState> held = published_.load();
    if (!samples || channels == 0)
        return;
    const EqState& state = *held;  // never empty: the constructor publishes the default
    const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(channels, maxChannels));
    const double target = state.enabled ? 1.0 : 0.0;

    if (isFlat(state) && !running_) {
        for (std::uint64_t i = 0; i < frames * channels; ++i) {
            if (!std::isfinite(samples[i]))
                samples[i] = 0.0;
        }
        mix_ = 1.0;
        return;
    }
    if (target == 0.0 && mix_ == 0.0) {
        running_ = false;
        return;
    }
    if (n != channels_ || sampleRate != sampleRate_) {
        clearMemories();
        mix_ = target;
        channels_ = n;
        sampleRate_ = sampleRate;
        running_ = false;
    }
    if (!running_) {
        clearMemories();
        running_ = true;
    }
    filterBlock(samples, frames, channels, n, target, sampleRate, state);
    if (target == 0.0 && mix_ == 0.0)
        running_ = false;
}

void Equalizer::filterBlock(double* samples, std::uint64_t frames, std::uint64_t channels,
                            std::size_t n, double target, double sampleRate, const EqState& state)
{
    ActiveSections active;
    for (std::size_t b = 0; b < EqState::bandCount; ++b) {
        coefficients_[b] = state.bands[b].enabled ? designBiquad(state.bands[b], sampleRate)
                                                  : BiquadCoefficients{};
        if (state.bands[b].enabled)
            active.index[active.count++] = b;
    }
    const double preGain = DspMath::dbToGain(state.preGainDb);
    const double step = 1.0 / std::max(0.015 * sampleRate, 1.0);

    for (std::uint64_t frame = 0; frame < frames; ++frame) {
        if (mix_ < target)
            mix_ = std::min(mix_ + step, target);
        else if (mix_ > target)
            mix_ = std::max(mix_ - step, target);
        double* sample = samples + frame * channels;
        for (std::size_t c = 0; c < n; ++c) {
            const double x = sample[c];
            if (!std::isfinite(x)) {
                sample[c] = 0.0;
                continue;
            }
            ChannelMemories& memory = memories_[c];
            double y = x;
            for (std::size_t a = 0; a < active.count; ++a) {
                const std::size_t b = active.index[a];
                const BiquadCoefficients& k = coefficients_[b];
                Memory& m = memory[b];
                const double out = k.b0 * y + m.m1;
                m.m1 = DspMath::flushSubnormal(k.b1 * y - k.a1 * out + m.m2);
                m.m2 = DspMath::flushSubnormal(k.b2 * y - k.a2 * out);
                y = out;
            }
            y *= preGain;
            if (!std::isfinite(y))
                y = 0.0;
            y = DspMath::flushSubnormal(y);
            if (mix_ < 1.0)
                y = x + (y - x) * mix_;
            sample[c] = y;
        }
    }
}

}  // namespace Corvelane
