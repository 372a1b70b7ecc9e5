/*
 * Works out a compressor's gains in dB from plain settings, with no state kept between calls; the
 * static curve divides by the ratio as given, so its settings should have gone through the
 * clamping first.
 */
#include "sound/dsp/CompressorSettings.h"

#include "sound/dsp/detail/DspMath.h"

#include <algorithm>
#include <cmath>

namespace Corvelane {

CompressorSettings compressorPresetSettings(std::size_t index)
{
    const CompressorPreset& row = compressorPresets[std::min(index, compressorPresets.size() - 1)];
    return {row.thresholdDb, row.ratio, row.attackMs, row.releaseMs, row.kneeDb, 0.0, true};
}

CompressorSettings clampedCompressorSettings(const CompressorSettings& settings)
{
    CompressorSettings clamped = settings;
    clamped.thresholdDb = DspMath::clampTo(settings.thresholdDb, -60.0, 0.0);
    clamped.ratio = DspMath::clampTo(settings.ratio, 1.0, 20.0);
    clamped.attackMs = DspMath::clampTo(settings.attackMs, 0.1, 250.0);
    clamped.releaseMs = DspMath::clampTo(settings.releaseMs, 10.0, 2000.0);
    clamped.kneeDb = DspMath::clampTo(settings.kneeDb, 0.0, 24.0);
    clamped.makeupDb = DspMath::clampTo(settings.makeupDb, -12.0, 24.0);
    return clamped;
}

double compressorMakeupDb(const CompressorSettings& settings)
{
    if (!settings.autoMakeup)
        return settings.makeupDb;
    // Half the reduction that a level of 0 dB would get: at a threshold of -18 dB and a ratio of 3
    // that is 9 * 2/3 = 6 dB.
    const double automatic =
        -settings.thresholdDb / 2.0 * (1.0 - 1.0 / std::max(settings.ratio, 1.0));
    return std::clamp(automatic, 0.0, 24.0);
}

double compressorStaticGainDb(const CompressorSettings& settings, double levelDb)
{
    const double d = levelDb - settings.thresholdDb;
    const double w = settings.kneeDb;
    const double slope = 1.0 / settings.ratio - 1.0;
    if (w <= 0.0)
        return d > 0.0 ? d * slope : 0.0;
    if (2.0 * d < -w)
        return 0.0;
    // The parabola joins both straight parts without a step: with a 6 dB knee and ratio 3 it gives
    // 0 at d = -3, -0.5 at d = 0 and -2 at d = 3, where d * slope is -2 too.
    if (2.0 * std::fabs(d) <= w)
        return (d + w / 2.0) * (d + w / 2.0) * slope / (2.0 * w);
    return d * slope;
}

}  // namespace Corvelane
