// AutoTrim: every opened track is scanned for its sample peak, and a track whose decoded sound
// goes above full scale is lowered so that its peak lands at -0.1 dBFS.
#include <cmath>

#include "sound/engine/AudioEngine.h"
#include "sound/log/EngineLog.h"
#include "sound/log/FixedText.h"

namespace Corvelane {
namespace {

constexpr double trimmedPeak = 0.98855;  // -0.1 dBFS

}  // namespace

void AudioEngine::applyAutoTrim()
{
    {
        std::lock_guard lock(autoTrimMutex_);
        autoTrimKey_ = scanKey(path_);
        autoTrimPeak_ = -1.0;
        autoTrimGain_.store(1.0);
        autoTrimGainDb_ = 0.0;
    }
    // A cached result comes back at once, on this thread.
    scanWorker_.enqueue(
        path_, [this](const std::string& key, double peak) { applyScanResult(key, peak); }, true);
}

void AudioEngine::applyScanResult(const std::string& key, double peak)
{
    PeakTrim trim;
    {
        std::lock_guard lock(autoTrimMutex_);
        if (key != autoTrimKey_)
            return;  // another track was opened since, or the engine was closed
        autoTrimPeak_ = peak;
        trim = applyPeakTrim();
    }
    updateOutputGain();
    logPeakTrim(trim);
}

AudioEngine::PeakTrim AudioEngine::applyPeakTrim()
{
    PeakTrim trim;
    trim.peak = autoTrimPeak_;
    trim.gain = autoTrimPeak_ > 1.0 ? trimmedPeak / autoTrimPeak_ : 1.0;
    trim.changed = autoTrimGain_.exchange(trim.gain) != trim.gain;
    trim.gainDb = trim.gain < 1.0 ? 20.0 * std::log10(trim.gain) : 0.0;
    autoTrimGainDb_ = trim.gainDb;
    return trim;
}

void AudioEngine::logPeakTrim(const PeakTrim& trim)
{
    if (!trim.changed || trim.gain >= 1.0)
        return;
    try {
        std::string line = "Peak " + fixedText(20.0 * std::log10(trim.peak), 2, true) + " dBFS: the level is lowered by "
                           + fixedText(-trim.gainDb, 2) + " dB so that the track does not clip";
        if (line.size() > 159)
            line.resize(159);
        EngineLog::instance().info("autotrim", std::move(line));
    } catch (...) {
        // The line is only a note: a failure to write it changes nothing.
    }
}

}  // namespace Corvelane
