/*
 * Limits equaliser settings to their working ranges and estimates the highest combined gain of the
 * enabled bands by sampling their summed response; the estimate looks at neither the pre-gain nor
 * the state's own enabled flag.
 */
#include "sound/dsp/EqState.h"

#include "sound/dsp/Biquad.h"
#include "sound/dsp/detail/DspMath.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace Corvelane {

EqBand clampedBand(const EqBand& band)
{
    EqBand clamped = band;
    clamped.frequencyHz = DspMath::clampTo(band.frequencyHz, 20.0, 40000.0);
    clamped.gainDb = DspMath::clampTo(band.gainDb, -24.0, 24.0);
    clamped.q = DspMath::clampTo(band.q, 0.1, 20.0);
    return clamped;
}

EqState clampedState(const EqState& state)
{
    EqState clamped = state;
    clamped.preGainDb = DspMath::clampTo(state.preGainDb, -24.0, 24.0);
    for (EqBand& band : clamped.bands)
        band = clampedBand(band);
    return clamped;
}

double eqPeakGainDb(const EqState& state, double sampleRate)
{
    constexpr int points = 480;
    const double rate = (std::isnan(sampleRate) || sampleRate < 8000.0) ? 48000.0 : sampleRate;
    std::vector<BiquadCoefficients> sections;
    for (const EqBand& band : state.bands) {
        if (band.enabled)
            sections.push_back(designBiquad(clampedBand(band), rate));
    }
    if (sections.empty())
        return 0.0;
    // Stays below half the rate: 20000 Hz at a rate of 48000, but 15680 Hz at 32000.
    const double top = std::min(0.49 * rate, 20000.0);
    double peak = 0.0;
    for (int i = 0; i < points; ++i) {
        // Equal ratios between points, from 20 Hz at i = 0 to top at i = 479, so each octave gets
        // the same share.
        const double f = 20.0 * std::pow(top / 20.0, static_cast<double>(i) / (points - 1));
        // The sections run one after another, so their gains multiply and their dB values add.
        double sum = 0.0;
        for (const BiquadCoefficients& section : sections)
            sum += biquadResponseDb(section, f, rate);
        peak = std::max(peak, sum);
    }
    return peak;
}

}  // namespace Corvelane
