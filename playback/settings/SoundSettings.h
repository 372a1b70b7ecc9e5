// The user's sound output and processing choices as one plain copyable value, with its
// "audio/sound" text form. Pure values and functions; any thread. The GUI thread owns the copy in
// force and hands it to the playback controller, which pushes it into its engine.
#pragma once

#include "sound/dsp/EqState.h"
#include "sound/records/OutputMode.h"

#include <QMetaType>

#include <array>
#include <cstdint>
#include <string>

namespace CorvelaneVideo {

struct SoundSettings {
    static constexpr std::size_t eqBandCount = 10;

    std::string device;       // output endpoint id; empty = the system's default device
    Corvelane::OutputMode mode = Corvelane::OutputMode::Shared;  // stored as its digit
    bool receiver = false;    // AC-3 and DTS to an AV receiver as IEC 61937
    bool cf = false;          // crossfeed on
    double cfAmount = 0.5;    // 0 .. 1
    std::int32_t cfMode = 1;  // crossfeed preset 0 .. 2
    bool eq = false;
    bool eqAuto = true;  // automatic pre-gain
    std::array<double, eqBandCount> eqGains{};  // dB at 31.25 * 2^i Hz, -12 .. 12
    bool comp = false;
    std::int32_t compPreset = 0;  // a row of compressorPresets, 0 .. 6
    bool limiter = true;
    double boost = 6.0;  // dB ahead of the limiter, 0 .. 18
};

bool operator==(const SoundSettings& a, const SoundSettings& b);

// Starts from the defaults; clamps per key, ignores unknown keys and bad lines; takes lines
// ended by a line feed, with or without a carriage return before it.
SoundSettings parseSoundSettings(const std::string& text);

// The thirteen key lines, numbers with three decimals in the C locale; values as stored.
std::string soundSettingsToText(const SoundSettings& settings);

// The ten graphic bands (two spare bands off), with the automatic pre-gain when asked for.
Corvelane::EqState makeEqState(const SoundSettings& settings);

}  // namespace CorvelaneVideo

Q_DECLARE_METATYPE(CorvelaneVideo::SoundSettings)
