// The equaliser's settings: a plain copyable value. The GUI thread builds one and hands it to
// Equalizer::setState; once published it is never changed, so any thread may read it.
#pragma once

#include <array>
#include <cstdint>

namespace Corvelane {

struct EqBand {
    enum Type : std::int32_t {
        Peaking = 0,
        LowShelf = 1,
        HighShelf = 2,
        LowPass = 3,
        HighPass = 4,
        Notch = 5,
        BandPass = 6,
    };

    bool enabled = false;
    std::int32_t type = Peaking;  // any other value passes the signal unchanged
    double frequencyHz = 1000.0;
    double gainDb = 0.0;
    double q = 1.0;
};

struct EqState {
    static constexpr std::size_t bandCount = 12;

    bool enabled = false;
    double preGainDb = 0.0;
    std::array<EqBand, bandCount> bands{};
};

// The limits every published state and every peak-gain estimate use.
EqBand clampedBand(const EqBand& band);
EqState clampedState(const EqState& state);

// The highest gain in dB, at least 0, that the enabled bands reach together in the audible range.
double eqPeakGainDb(const EqState& state, double sampleRate);

}  // namespace Corvelane
