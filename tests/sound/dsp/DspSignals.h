// Test signals and measures for the processing stages, and the ffmpeg CLI as a reference
// filter on raw 64-bit samples. Plain functions; any thread.
#pragma once

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace CorvelaneTest {

// Interleaved CHANNELS copies of AMPLITUDE * sin(2 pi f t + PHASE).
std::vector<double> sine(double frequencyHz, double sampleRate, std::uint64_t frames,
                         std::uint64_t channels = 1, double amplitude = 1.0, double phase = 0.0);

// Uniform white noise in [-AMPLITUDE, AMPLITUDE], the same for the same SEED.
std::vector<double> noise(std::uint64_t samples, double amplitude, std::uint32_t seed);

// Root mean square of channel CHANNEL over frames [FROM, TO).
double rms(const std::vector<double>& samples, std::uint64_t channels, std::uint64_t channel,
           std::uint64_t from, std::uint64_t to);

double peakAbs(const std::vector<double>& samples);

inline double toDb(double ratio)
{
    return 20.0 * std::log10(ratio);
}

// Frequency of channel 0 from its rising zero crossings over frames [FROM, TO).
double zeroCrossingFrequency(const std::vector<double>& samples, std::uint64_t channels,
                             double sampleRate, std::uint64_t from, std::uint64_t to);

// Runs ffmpeg with FILTER (an -af chain) over SAMPLES as raw f64le and returns its raw f64le
// output; empty when ffmpeg failed.
std::vector<double> ffmpegFilter(const std::vector<double>& samples, double sampleRate,
                                 std::uint64_t channels, const std::string& filter);

// The true peak in dBTP that ffmpeg's ebur128 filter measures over SAMPLES; NaN on failure.
double ffmpegTruePeakDb(const std::vector<double>& samples, double sampleRate,
                        std::uint64_t channels);

}  // namespace CorvelaneTest
