// The stage as it stood before it was made faster, kept as the oracle for bit-identical output.
#include "tests/sound/dsp/ReferenceEqualizer.h"

#include "sound/dsp/detail/DspMath.h"

#include <algorithm>
#include <cmath>

namespace CorvelaneTest {

using namespace Corvelane;

namespace {

// Only the enabled sections run; the others are the identity.
struct ActiveSections {
    // The first COUNT entries hold band numbers in rising order, the order in which the sections
    // run.
    std::array<std::size_t, EqState::bandCount> index{};
    std::size_t count = 0;
};

// One section over a whole block for N channels at once: the channels' recurrences are
// independent, so running them side by side keeps the processor busy. Each section sees the same
// samples in the same order as frame by frame, so the result is the same to the bit.
template <std::size_t N>
void runSection(double* samples, std::uint64_t frames, std::uint64_t stride,
                const BiquadCoefficients& k, double* m1, double* m2)
{
    // Local copies of the memories: m1 and m2 could overlap the samples as far as the compiler
    // knows, and would have to be reloaded after each store.
    double s1[N], s2[N];
    for (std::size_t c = 0; c < N; ++c) {
        s1[c] = m1[c];
        s2[c] = m2[c];
    }
    for (std::uint64_t frame = 0; frame < frames; ++frame) {
        double* sample = samples + frame * stride;
        for (std::size_t c = 0; c < N; ++c) {
            const double in = sample[c];
            // Transposed direct form II. The order matters: the output needs the old s1, and the
            // new s1 needs the old s2, so s2 is written last.
            const double out = k.b0 * in + s1[c];
            s1[c] = DspMath::flushSubnormal(k.b1 * in - k.a1 * out + s2[c]);
            s2[c] = DspMath::flushSubnormal(k.b2 * in - k.a2 * out);
            sample[c] = out;
        }
    }
    for (std::size_t c = 0; c < N; ++c) {
        m1[c] = s1[c];
        m2[c] = s2[c];
    }
}

using SectionRunner = void (*)(double*, std::uint64_t, std::uint64_t, const BiquadCoefficients&,
                               double*, double*);
// Entry n - 1 handles n channels, so a stereo block uses entry 1, runSection<2>. The table needs
// an entry for each count up to maxChannels, since a gap would be a null pointer.
constexpr SectionRunner sectionRunners[ReferenceEqualizer::maxChannels] = {
    runSection<1>, runSection<2>, runSection<3>, runSection<4>,
    runSection<5>, runSection<6>, runSection<7>, runSection<8>};

// Reads the whole block without leaving early, which keeps branches out of the loop; an empty
// block counts as finite.
bool allFinite(const double* samples, std::uint64_t count)
{
    bool finite = true;
    for (std::uint64_t i = 0; i < count; ++i)
        finite &= std::isfinite(samples[i]);
    return finite;
}

}  // namespace

// Publishes a default state at once, so the readers below can dereference the pointer before
// setState has been called.
ReferenceEqualizer::ReferenceEqualizer() : published_(EqState{}) {}

// Stores the clamped copy, so state() may return other values than those passed in.
void ReferenceEqualizer::setState(const EqState& state)
{
    published_.publish(clampedState(state));
}

EqState ReferenceEqualizer::state() const
{
    return *published_.load();
}

bool ReferenceEqualizer::enabled() const
{
    return published_.load()->enabled;
}

// True when filtering would change nothing: switched on, no pre-gain, and the enabled bands are
// peaks or shelves of 0 dB. An enabled low-pass is not flat, as it filters whatever its gain. A
// state that is switched off is not flat either, because process has to glide out of it.
bool ReferenceEqualizer::isFlat(const EqState& state)
{
    if (!state.enabled || state.preGainDb != 0.0)
        return false;
    return std::all_of(state.bands.begin(), state.bands.end(), [](const EqBand& band) {
        const bool gainType = band.type == EqBand::Peaking || band.type == EqBand::LowShelf ||
                              band.type == EqBand::HighShelf;
        return !band.enabled || (gainType && band.gainDb == 0.0);
    });
}

void ReferenceEqualizer::clearMemories()
{
    memories_ = {};
}

void ReferenceEqualizer::process(double* samples, std::uint64_t frames, std::uint64_t channels,
                        double sampleRate)
{
    // Holds one snapshot for the whole call, so a state published meanwhile takes effect with the
    // next block.
    const std::shared_ptr<const EqState> held = published_.load();
    if (!samples || channels == 0)
        return;
    const EqState& state = *held;  // never empty: the constructor publishes the default
    const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(channels, maxChannels));
    const double target = state.enabled ? 1.0 : 0.0;

    // A filter that is already running does not take this shortcut, since its memories still hold
    // the tail of earlier sound. The clean-up covers the channels beyond maxChannels too.
    if (isFlat(state) && !running_) {
        for (std::uint64_t i = 0; i < frames * channels; ++i) {
            if (!std::isfinite(samples[i]))
                samples[i] = 0.0;
        }
        // Flat output equals the dry signal, so a later state that is not flat starts at full
        // effect without a glide.
        mix_ = 1.0;
        return;
    }
    // Off with the glide finished: the block stays as it is, non-finite samples included.
    if (target == 0.0 && mix_ == 0.0) {
        running_ = false;
        return;
    }
    // Memories from another rate or channel count do not fit the new signal. They are cleared, and
    // mix_ jumps to its target instead of gliding.
    if (n != channels_ || sampleRate != sampleRate_) {
        clearMemories();
        mix_ = target;
        channels_ = n;
        sampleRate_ = sampleRate;
        running_ = false;
    }
    // After a pause the memories belong to old sound and would ring into the new block.
    if (!running_) {
        clearMemories();
        running_ = true;
    }
    // May move mix_ to 0, which the check below uses to end the run; the next start then clears
    // the memories.
    filterBlock(samples, frames, channels, n, target, sampleRate, state);
    if (target == 0.0 && mix_ == 0.0)
        running_ = false;
}

void ReferenceEqualizer::filterBlock(double* samples, std::uint64_t frames, std::uint64_t channels,
                            std::size_t n, double target, double sampleRate, const EqState& state)
{
    ActiveSections active;
    for (std::size_t b = 0; b < EqState::bandCount; ++b) {
        // Coefficients are designed anew for each block from the current state and rate, so a
        // changed band needs no separate notice.
        coefficients_[b] = state.bands[b].enabled ? designBiquad(state.bands[b], sampleRate)
                                                  : BiquadCoefficients{};
        if (state.bands[b].enabled)
            active.index[active.count++] = b;
    }
    const double preGain = DspMath::dbToGain(state.preGainDb);
    // The fast path has no blending and no check per input sample. A single NaN would enter the
    // memories and spoil what follows, so such a block takes the slower path.
    if (mix_ == 1.0 && target == 1.0 && allFinite(samples, frames * channels))
        filterSettled(samples, frames, channels, n, active.index.data(), active.count, preGain);
    else
        filterGliding(samples, frames, channels, n, target, sampleRate, active.index.data(),
                      active.count, preGain);
}

// Runs the whole block through one section, then through the next. Only the first N of CHANNELS
// are touched; CHANNELS remains the distance between frames.
void ReferenceEqualizer::filterSettled(double* samples, std::uint64_t frames, std::uint64_t channels,
                              std::size_t n, const std::size_t* bands, std::size_t bandCount,
                              double preGain)
{
    for (std::size_t a = 0; a < bandCount; ++a) {
        const std::size_t b = bands[a];
        double m1[maxChannels], m2[maxChannels];
        // memories_ is ordered by channel and then band, while the runner wants one band across
        // channels, so the values are gathered here and written back after the run.
        for (std::size_t c = 0; c < n; ++c) {
            m1[c] = memories_[c][b].m1;
            m2[c] = memories_[c][b].m2;
        }
        sectionRunners[n - 1](samples, frames, channels, coefficients_[b], m1, m2);
        for (std::size_t c = 0; c < n; ++c) {
            memories_[c][b].m1 = m1[c];
            memories_[c][b].m2 = m2[c];
        }
    }
    for (std::uint64_t frame = 0; frame < frames; ++frame) {
        double* sample = samples + frame * channels;
        for (std::size_t c = 0; c < n; ++c) {
            // The pre-gain follows the last section, as in filterGliding; applying it earlier
            // would round differently. A result that overflowed becomes 0.
            const double y = sample[c] * preGain;
            sample[c] = std::isfinite(y) ? DspMath::flushSubnormal(y) : 0.0;
        }
    }
}

void ReferenceEqualizer::filterGliding(double* samples, std::uint64_t frames, std::uint64_t channels,
                              std::size_t n, double target, double sampleRate,
                              const std::size_t* bands, std::size_t bandCount, double preGain)
{
    // A full glide takes 15 ms, which is 720 steps of 1/720 at 48000 Hz. The lower limit of 1.0
    // keeps a step from exceeding the whole range at very low rates.
    const double step = 1.0 / std::max(0.015 * sampleRate, 1.0);
    for (std::uint64_t frame = 0; frame < frames; ++frame) {
        // Moves once per frame, so the channels of a frame share one mix. Clamping to the target
        // makes mix_ land on exactly 0 or 1, which the equality tests in process and filterBlock
        // rely on.
        if (mix_ < target)
            mix_ = std::min(mix_ + step, target);
        else if (mix_ > target)
            mix_ = std::max(mix_ - step, target);
        double* sample = samples + frame * channels;
        for (std::size_t c = 0; c < n; ++c) {
            const double x = sample[c];
            // Skips the sections altogether, so the memories stay as they were and the next sample
            // continues from the last finite one.
            if (!std::isfinite(x)) {
                sample[c] = 0.0;
                continue;
            }
            ChannelMemories& memory = memories_[c];
            double y = x;
            for (std::size_t a = 0; a < bandCount; ++a) {
                const BiquadCoefficients& k = coefficients_[bands[a]];
                Memory& m = memory[bands[a]];
                // The same steps in the same order as runSection; the two must stay alike so that
                // switching between the paths changes no bit.
                const double out = k.b0 * y + m.m1;
                m.m1 = DspMath::flushSubnormal(k.b1 * y - k.a1 * out + m.m2);
                m.m2 = DspMath::flushSubnormal(k.b2 * y - k.a2 * out);
                y = out;
            }
            y *= preGain;
            y = std::isfinite(y) ? DspMath::flushSubnormal(y) : 0.0;
            // Blends dry and filtered sound: x = 0.4, y = 0.8 and a mix of 0.25 give 0.5. At full
            // mix the formula is skipped, because x + (y - x) can round to something other than y.
            if (mix_ < 1.0)
                y = x + (y - x) * mix_;
            sample[c] = y;
        }
    }
}

}  // namespace CorvelaneTest
