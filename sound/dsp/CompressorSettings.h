// The compressor's settings and its named presets: plain values, any thread.
#pragma once

#include <array>
#include <cstddef>

namespace Corvelane {

struct CompressorSettings {
    double thresholdDb = -18.0;
    double ratio = 3.0;
    double attackMs = 10.0;
    double releaseMs = 120.0;
    double kneeDb = 6.0;
    double makeupDb = 0.0;
    bool autoMakeup = true;  // derive the make-up gain from threshold and ratio
};

struct CompressorPreset {
    const char* name;
    double thresholdDb;
    double ratio;
    double attackMs;
    double releaseMs;
    double kneeDb;
};

inline constexpr std::array<CompressorPreset, 7> compressorPresets{{
    {"Gentle", -18.0, 2.0, 20.0, 250.0, 8.0},
    {"Standard", -18.0, 3.0, 10.0, 120.0, 6.0},
    {"Vocal", -20.0, 3.0, 5.0, 120.0, 6.0},
    {"Glue", -16.0, 2.0, 30.0, 300.0, 10.0},
    {"Punch", -14.0, 4.0, 30.0, 80.0, 4.0},
    {"Tame peaks", -10.0, 8.0, 1.0, 60.0, 2.0},
    {"Night", -30.0, 4.0, 10.0, 400.0, 10.0},
}};

// The preset row INDEX (limited to 0..6) with automatic make-up and no manual make-up.
CompressorSettings compressorPresetSettings(std::size_t index);

// The limits Compressor::setSettings applies.
CompressorSettings clampedCompressorSettings(const CompressorSettings& settings);

// The make-up gain in dB that SETTINGS ask for when the compressor is on.
double compressorMakeupDb(const CompressorSettings& settings);

// The static gain change in dB (at most 0) for a level of LEVELDB.
double compressorStaticGainDb(const CompressorSettings& settings, double levelDb);

}  // namespace Corvelane
