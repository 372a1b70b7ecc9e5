// Feed-forward compressor over the linked channels with a soft knee and automatic make-up.
// setSettings, settings and enabled may be used from any thread (the settings are published as
// an immutable snapshot); process, reset and detectorChannelMask belong to the decode thread.
#pragma once

#include "sound/dsp/CompressorSettings.h"
#include "sound/dsp/SharedSnapshot.h"

#include <atomic>
#include <cstdint>

namespace Corvelane {

class Compressor {
public:
    Compressor();

    std::atomic<bool> enabled{false};

    void setSettings(const CompressorSettings& settings);
    CompressorSettings settings() const;

    // One bit per channel index that feeds the level detector; -1 for all.
    std::int32_t detectorChannelMask = -1;

    // The stage is changing the signal or still releasing; any thread may ask.
    bool active() const { return active_.load(std::memory_order_relaxed); }

    void reset();
    void process(double* samples, std::uint64_t frames, std::uint64_t channels, double sampleRate);

private:
    bool settleWhenIdle(bool on);
    bool isDetector(std::uint64_t channel, std::uint32_t mask) const;
    std::uint32_t detectorSet(std::uint64_t channels) const;

    SharedSnapshot<CompressorSettings> published_;
    std::atomic<bool> active_{false};
    double gainDb_ = 0.0;
    double makeupDb_ = 0.0;
    double makeupRate_ = 0.0;
    double makeupCoefficient_ = 0.0;
};

}  // namespace Corvelane
