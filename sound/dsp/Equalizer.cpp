/*
 * Runs the enabled bands as a chain of second-order sections over interleaved samples, then
 * applies the pre-gain, in place. setState publishes a clamped snapshot, and process takes one
 * snapshot per block, designs the coefficients from it and picks one of two loops. The settled
 * loop serves full effect with finite input; the gliding loop fades between dry and filtered sound
 * and screens each sample. Both work on the same section memories, so a stream can pass from one
 * to the other between blocks. mix_ holds the fade's place, and running_ tells whether the
 * memories continue from the last block.
 */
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

// Every section, then the pre-gain, for N channels at once, frame by frame: a section's memory
// waits only on its own previous frame, so the sections of neighbouring frames overlap in the
// processor, and the channels side by side fill its vector lanes. Each section sees the same
// samples in the same order as section by section, so the result is the same to the bit.
template <std::size_t N>
void runSections(double* samples, std::uint64_t frames, std::uint64_t stride,
                 const BiquadCoefficients* sections, std::size_t count, double preGain,
                 double (*m1)[Equalizer::maxChannels], double (*m2)[Equalizer::maxChannels])
{
    // Local copies packed to N channels; the m1 and m2 rows are maxChannels wide, and the results
    // go back there after the last frame.
    double s1[EqState::bandCount][N], s2[EqState::bandCount][N];
    for (std::size_t a = 0; a < count; ++a) {
        for (std::size_t c = 0; c < N; ++c) {
            s1[a][c] = m1[a][c];
            s2[a][c] = m2[a][c];
        }
    }
    for (std::uint64_t frame = 0; frame < frames; ++frame) {
        double* sample = samples + frame * stride;
        double y[N];
        for (std::size_t c = 0; c < N; ++c)
            y[c] = sample[c];
        for (std::size_t a = 0; a < count; ++a) {
            const BiquadCoefficients& k = sections[a];
            for (std::size_t c = 0; c < N; ++c) {
                const double in = y[c];
                const double out = k.b0 * in + s1[a][c];
                // The first memory takes the second one's value from the previous frame, so it
                // must be updated before the second.
                s1[a][c] = DspMath::flushSubnormal(k.b1 * in - k.a1 * out + s2[a][c]);
                s2[a][c] = DspMath::flushSubnormal(k.b2 * in - k.a2 * out);
                y[c] = out;
            }
        }
        for (std::size_t c = 0; c < N; ++c) {
            const double gained = y[c] * preGain;
            sample[c] = std::isfinite(gained) ? DspMath::flushSubnormal(gained) : 0.0;
        }
    }
    for (std::size_t a = 0; a < count; ++a) {
        for (std::size_t c = 0; c < N; ++c) {
            m1[a][c] = s1[a][c];
            m2[a][c] = s2[a][c];
        }
    }
}

using SectionsRunner = void (*)(double*, std::uint64_t, std::uint64_t, const BiquadCoefficients*,
                                std::size_t, double, double (*)[Equalizer::maxChannels],
                                double (*)[Equalizer::maxChannels]);
constexpr SectionsRunner sectionsRunners[Equalizer::maxChannels] = {
    runSections<1>, runSections<2>, runSections<3>, runSections<4>,
    runSections<5>, runSections<6>, runSections<7>, runSections<8>};

bool allFinite(const double* samples, std::uint64_t count)
{
    bool finite = true;
    // No early exit, so the loop has no branch that depends on the samples.
    for (std::uint64_t i = 0; i < count; ++i)
        finite &= std::isfinite(samples[i]);
    return finite;
}

}  // namespace

Equalizer::Equalizer() : published_(EqState{}) {}

void Equalizer::setState(const EqState& state)
{
    // Limited before publishing, as filterBlock designs from the stored bands without clamping
    // them again.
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
    // A disabled state does not count as flat, because it may still have to fade out. Only peaking
    // and shelf bands do nothing at 0 dB; a low-pass, for one, cuts whatever its gain says.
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
    // Holding the pointer keeps this snapshot alive for the whole block, even if setState
    // publishes another meanwhile.
    const std::shared_ptr<const EqState> held = published_.load();
    if (!samples || channels == 0)
        return;
    const EqState& state = *held;  // never empty: the constructor publishes the default
    // Channels past maxChannels are not filtered, but the frame stride still counts them.
    const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(channels, maxChannels));
    const double target = state.enabled ? 1.0 : 0.0;

    // Nothing to filter and nothing running, so only non-finite samples are replaced. The mix is
    // set to 1 because this output already equals the full effect: a band raised later starts
    // without a fade. Once the sections run, a flat state still goes through them.
    if (isFlat(state) && !running_) {
        for (std::uint64_t i = 0; i < frames * channels; ++i) {
            if (!std::isfinite(samples[i]))
                samples[i] = 0.0;
        }
        mix_ = 1.0;
        return;
    }
    // Off and fully faded out: the samples pass untouched.
    if (target == 0.0 && mix_ == 0.0) {
        running_ = false;
        return;
    }
    // The memories belong to the old layout and rate, so they cannot be carried over, and the mix
    // jumps to its target instead of fading.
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
    // The fade-out has ended, so the next start clears the memories rather than continuing from
    // old sound.
    if (target == 0.0 && mix_ == 0.0)
        running_ = false;
}

void Equalizer::filterBlock(double* samples, std::uint64_t frames, std::uint64_t channels,
                            std::size_t n, double target, double sampleRate, const EqState& state)
{
    ActiveSections active;
    // Designed afresh for every block, so new settings need no change flag. The index list packs
    // the enabled bands: with bands 0 and 5 on it holds 0, 5 and count is 2.
    for (std::size_t b = 0; b < EqState::bandCount; ++b) {
        coefficients_[b] = state.bands[b].enabled ? designBiquad(state.bands[b], sampleRate)
                                                  : BiquadCoefficients{};
        if (state.bands[b].enabled)
            active.index[active.count++] = b;
    }
    const double preGain = DspMath::dbToGain(state.preGainDb);
    // The settled loop does not test its input, so one non-finite sample anywhere sends the whole
    // block to the gliding loop, even at full mix.
    if (mix_ == 1.0 && target == 1.0 && allFinite(samples, frames * channels))
        filterSettled(samples, frames, channels, n, active.index.data(), active.count, preGain);
    else
        filterGliding(samples, frames, channels, n, target, sampleRate, active.index.data(),
                      active.count, preGain);
}

// Gathers the enabled bands' coefficients and memories into dense arrays with the channels side by
// side, runs them, then scatters the memories back to their own band slots.
void Equalizer::filterSettled(double* samples, std::uint64_t frames, std::uint64_t channels,
                              std::size_t n, const std::size_t* bands, std::size_t bandCount,
                              double preGain)
{
    BiquadCoefficients sections[EqState::bandCount];
    double m1[EqState::bandCount][maxChannels], m2[EqState::bandCount][maxChannels];
    for (std::size_t a = 0; a < bandCount; ++a) {
        sections[a] = coefficients_[bands[a]];
        for (std::size_t c = 0; c < n; ++c) {
            m1[a][c] = memories_[c][bands[a]].m1;
            m2[a][c] = memories_[c][bands[a]].m2;
        }
    }
    // Entry n - 1 is the loop for n channels; process lets through only 1 to maxChannels.
    sectionsRunners[n - 1](samples, frames, channels, sections, bandCount, preGain, m1, m2);
    for (std::size_t a = 0; a < bandCount; ++a) {
        for (std::size_t c = 0; c < n; ++c) {
            memories_[c][bands[a]].m1 = m1[a][c];
            memories_[c][bands[a]].m2 = m2[a][c];
        }
    }
}

void Equalizer::filterGliding(double* samples, std::uint64_t frames, std::uint64_t channels,
                              std::size_t n, double target, double sampleRate,
                              const std::size_t* bands, std::size_t bandCount, double preGain)
{
    // A full fade takes 15 ms: 720 frames at 48000 Hz, so 1/720 per frame.
    const double step = 1.0 / std::max(0.015 * sampleRate, 1.0);
    for (std::uint64_t frame = 0; frame < frames; ++frame) {
        // Limiting each step to the target makes the mix land on exactly 0 or 1, which the
        // equality tests in process and filterBlock need.
        if (mix_ < target)
            mix_ = std::min(mix_ + step, target);
        else if (mix_ > target)
            mix_ = std::max(mix_ - step, target);
        double* sample = samples + frame * channels;
        for (std::size_t c = 0; c < n; ++c) {
            const double x = sample[c];
            // Skipped before it reaches the sections, since a NaN in a memory would come back in
            // every later frame.
            if (!std::isfinite(x)) {
                sample[c] = 0.0;
                continue;
            }
            ChannelMemories& memory = memories_[c];
            double y = x;
            for (std::size_t a = 0; a < bandCount; ++a) {
                const BiquadCoefficients& k = coefficients_[bands[a]];
                Memory& m = memory[bands[a]];
                // The same recurrence in the same order as in runSections, which is what lets the
                // two loops share memories.
                const double out = k.b0 * y + m.m1;
                m.m1 = DspMath::flushSubnormal(k.b1 * y - k.a1 * out + m.m2);
                m.m2 = DspMath::flushSubnormal(k.b2 * y - k.a2 * out);
                y = out;
            }
            y *= preGain;
            y = std::isfinite(y) ? DspMath::flushSubnormal(y) : 0.0;
            // Part of the way from dry to filtered: at a mix of 0.25, x = 1 and y = 2 give 1.25.
            // At full mix y is stored as it is, with no rounding from the blend.
            if (mix_ < 1.0)
                y = x + (y - x) * mix_;
            sample[c] = y;
        }
    }
}

}  // namespace Corvelane
