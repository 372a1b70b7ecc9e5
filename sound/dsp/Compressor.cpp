/*
 * Lowers the level of loud passages by one gain shared by all channels of a frame. For each frame
 * process takes the peak of the detector channels, asks the static curve for a gain change,
 * smooths it in dB and multiplies the samples. gainDb_ and makeupDb_ carry the smoothing from
 * block to block, and settings reach process through published_. Switching off lets both glide to
 * zero before processing stops.
 */
#include "sound/dsp/Compressor.h"

#include <algorithm>
#include <cmath>

namespace Corvelane {

namespace {

double smoothingCoefficient(double milliseconds, double sampleRate)
{
    // The time constant is at least one frame, so 0 ms does not divide by zero. 20 ms at 48000 Hz
    // is 960 frames, a coefficient of about 0.99896.
    return std::exp(-1.0 / std::max(milliseconds * 0.001 * sampleRate, 1.0));
}

// 20 log10 and 10^(x/20) through the natural logarithm and exp, which are cheaper per frame.
constexpr double dbPerNeper = 20.0 / 2.302585092994045684;

double levelDb(double peak)
{
    // The threshold is itself -120 dB, so the level has no jump where the floor takes over, and
    // log never sees zero.
    return peak > 0.000001 ? dbPerNeper * std::log(peak) : -120.0;
}

double gainFromDb(double db)
{
    return std::exp(db / dbPerNeper);
}

}  // namespace

Compressor::Compressor()
    : published_(compressorPresetSettings(1))
{
}

void Compressor::setSettings(const CompressorSettings& settings)
{
    published_.publish(clampedCompressorSettings(settings));
}

CompressorSettings Compressor::settings() const
{
    return *published_.load();
}

void Compressor::reset()
{
    gainDb_ = 0.0;
    makeupDb_ = 0.0;
    active_.store(false, std::memory_order_relaxed);
}

bool Compressor::settleWhenIdle(bool on)
{
    // Makeup can approach zero from either side, so both are tested.
    if (on || gainDb_ <= -0.0001 || makeupDb_ <= -0.0001 || makeupDb_ >= 0.0001)
        return false;
    gainDb_ = 0.0;
    makeupDb_ = 0.0;
    active_.store(false, std::memory_order_relaxed);
    return true;
}

std::uint32_t Compressor::detectorSet(std::uint64_t channels) const
{
    std::uint32_t mask = static_cast<std::uint32_t>(detectorChannelMask);
    // Shifting a 32-bit value by 32 or more is undefined, hence the guard. A mask that selects no
    // existing channel falls back to all of them.
    if (channels < 32)
        mask &= (std::uint32_t{1} << channels) - 1;
    return mask != 0 ? mask : ~std::uint32_t{0};
}

bool Compressor::isDetector(std::uint64_t channel, std::uint32_t mask) const
{
    return channel >= 32 || (mask >> channel & 1u) != 0;
}

void Compressor::process(double* samples, std::uint64_t frames, std::uint64_t channels,
                         double sampleRate)
{
    // Written as a negation so that a NaN rate is refused too.
    if (!samples || channels == 0 || frames == 0 || !(sampleRate > 0.0))
        return;
    const bool on = enabled.load(std::memory_order_relaxed);
    if (settleWhenIdle(on))
        return;
    // A copy for the block, also because the samples could alias the shared value.
    const CompressorSettings settings = *published_.load();

    if (sampleRate != makeupRate_) {
        makeupRate_ = sampleRate;
        makeupCoefficient_ = smoothingCoefficient(20.0, sampleRate);
    }
    const double attack = smoothingCoefficient(settings.attackMs, sampleRate);
    const double release = smoothingCoefficient(settings.releaseMs, sampleRate);
    const double makeupTarget = on ? compressorMakeupDb(settings) : 0.0;
    active_.store(true, std::memory_order_relaxed);
    const std::uint32_t mask = detectorSet(channels);

    // Locals for the block: the samples could alias the members.
    double gainDb = gainDb_;
    double makeupDb = makeupDb_;
    const double km = makeupCoefficient_;
    for (std::uint64_t frame = 0; frame < frames; ++frame) {
        double* sample = samples + frame * channels;
        double peak = 0.0;
        for (std::uint64_t c = 0; c < channels; ++c) {
            if (isDetector(c, mask))
                peak = std::max(peak, std::fabs(sample[c]));
        }
        const double change = on ? compressorStaticGainDb(settings, levelDb(peak)) : 0.0;
        // A falling gain uses the attack time, a rising one the release. From 0 dB toward -6 with
        // k = 0.999, the first frame moves to -0.006.
        const double k = change < gainDb ? attack : release;
        gainDb = (1.0 - k) * change + k * gainDb;
        makeupDb = km * makeupDb + (1.0 - km) * makeupTarget;
        const double gain = gainFromDb(gainDb + makeupDb);
        for (std::uint64_t c = 0; c < channels; ++c)
            sample[c] *= gain;
    }
    gainDb_ = gainDb;
    makeupDb_ = makeupDb;
}

}  // namespace Corvelane
