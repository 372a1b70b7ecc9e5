/*
 * Builds interleaved double signals, measures their level and frequency, and runs them through the
 * ffmpeg command line so that a second implementation can serve as a yardstick. Both ffmpeg
 * helpers write the samples to a raw file in a temporary directory and share rawInput for the
 * start of the command. One then reads back a filtered file, the other picks a figure out of
 * ffmpeg's log text. Nothing is kept between calls.
 */
#include "DspSignals.h"

#include "tests/support/Fixtures.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <numbers>

namespace CorvelaneTest {

std::vector<double> sine(double frequencyHz, double sampleRate, std::uint64_t frames,
                         std::uint64_t channels, double amplitude, double phase)
{
    std::vector<double> out(frames * channels);
    for (std::uint64_t f = 0; f < frames; ++f) {
        const double value = amplitude * std::sin(2.0 * std::numbers::pi * frequencyHz *
                                                      static_cast<double>(f) / sampleRate +
                                                  phase);
        for (std::uint64_t c = 0; c < channels; ++c)
            out[f * channels + c] = value;
    }
    return out;
}

std::vector<double> noise(std::uint64_t samples, double amplitude, std::uint32_t seed)
{
    std::vector<double> out(samples);
    std::uint64_t state = seed * 6364136223846793005ull + 1442695040888963407ull;
    for (double& value : out) {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        // The shift keeps the upper 53 bits, which a double holds exactly, and dividing by 2^53
        // gives [0, 1). A unit of 0.75 then becomes half of AMPLITUDE on the next line.
        const double unit = static_cast<double>(state >> 11) / 9007199254740992.0;
        value = amplitude * (2.0 * unit - 1.0);
    }
    return out;
}

// TO must lie above FROM: an equal pair divides 0 by 0 and gives NaN.
double rms(const std::vector<double>& samples, std::uint64_t channels, std::uint64_t channel,
           std::uint64_t from, std::uint64_t to)
{
    double sum = 0.0;
    for (std::uint64_t f = from; f < to; ++f)
        sum += samples[f * channels + channel] * samples[f * channels + channel];
    return std::sqrt(sum / static_cast<double>(to - from));
}

// Covers the samples of all channels together; an empty vector gives 0. A NaN sample is passed
// over, because std::max keeps its first argument when the comparison is false.
double peakAbs(const std::vector<double>& samples)
{
    double peak = 0.0;
    for (double value : samples)
        peak = std::max(peak, std::fabs(value));
    return peak;
}

double zeroCrossingFrequency(const std::vector<double>& samples, std::uint64_t channels,
                             double sampleRate, std::uint64_t from, std::uint64_t to)
{
    double first = -1.0;
    double last = -1.0;
    int crossings = 0;
    for (std::uint64_t f = from + 1; f < to; ++f) {
        const double a = samples[(f - 1) * channels];
        const double b = samples[f * channels];
        if (a < 0.0 && b >= 0.0) {
            // Interpolates in a straight line between the two samples: a = -0.1 and b = 0.3 put
            // the crossing 0.25 of a frame after f - 1.
            const double at = static_cast<double>(f - 1) + a / (a - b);
            if (first < 0.0)
                first = at;
            last = at;
            ++crossings;
        }
    }
    if (crossings < 2)
        return 0.0;
    // N crossings span N - 1 periods: 5 crossings over 192 frames at 48000 Hz give 4 * 48000 / 192
    // = 1000 Hz.
    return (crossings - 1) * sampleRate / (last - first);
}

namespace {

std::string number(double value)
{
    char text[32];
    // to_chars ignores the locale, so the command line gets a decimal point everywhere; 48000.0
    // becomes "48000".
    auto result = std::to_chars(text, text + sizeof text, value);
    return std::string(text, result.ptr);
}

// Raw samples carry no header, so format, rate and channel count must stand before -i, where
// ffmpeg applies them to the input.
std::string rawInput(const std::string& path, double sampleRate, std::uint64_t channels)
{
    return "ffmpeg -hide_banner -nostdin -nostats -loglevel info -f f64le -ar " +
           number(sampleRate) + " -ac " + std::to_string(channels) + " -i " + shellQuote(path);
}

}  // namespace

std::vector<double> ffmpegFilter(const std::vector<double>& samples, double sampleRate,
                                 std::uint64_t channels, const std::string& filter)
{
    TempDir dir;
    writeBytes(dir / "in.raw", samples.data(), samples.size() * sizeof(double));
    const std::string command = rawInput((dir / "in.raw").string(), sampleRate, channels) +
                                " -af " + shellQuote(filter) + " -f f64le -y " +
                                shellQuote((dir / "out.raw").string());
    if (runCommand(command).exitCode != 0)
        return {};
    const std::vector<std::uint8_t> bytes = readBytes(dir / "out.raw");
    // The division drops a trailing partial sample, and the copy below is cut to the same length.
    std::vector<double> out(bytes.size() / sizeof(double));
    std::copy(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(out.size() * sizeof(double)),
              reinterpret_cast<std::uint8_t*>(out.data()));
    return out;
}

double ffmpegTruePeakDb(const std::vector<double>& samples, double sampleRate,
                        std::uint64_t channels)
{
    TempDir dir;
    writeBytes(dir / "in.raw", samples.data(), samples.size() * sizeof(double));
    // ffmpeg logs to stderr; the redirection puts the filter's summary into the captured output.
    const std::string command = "(" + rawInput((dir / "in.raw").string(), sampleRate, channels) +
                                " -af ebur128=peak=true -f null - 2>&1)";
    const CommandResult result = runCommand(command);
    const std::string& text = result.output;
    const std::size_t section = text.find("True peak:");
    if (result.exitCode != 0 || section == std::string::npos)
        return std::nan("");
    // Starts after the 10 characters of the heading, so the match is the value's own label.
    const std::size_t label = text.find("Peak:", section + 10);
    if (label == std::string::npos)
        return std::nan("");
    std::size_t at = text.find_first_not_of(' ', label + 5);
    // from_chars does not skip blanks, hence the search above, and leaves this NaN in place when
    // it finds no number.
    double value = std::nan("");
    std::from_chars(text.data() + at, text.data() + text.size(), value);
    return value;
}

}  // namespace CorvelaneTest
