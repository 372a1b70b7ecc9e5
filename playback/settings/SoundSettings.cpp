/*
 * Turns a settings record into key=value lines and back, and into the equalizer state for the
 * engine. Parsing starts from a default record and passes each line to readLine, which overwrites
 * a field only when it can use the value, so a damaged line leaves the field as it was. Writing
 * applies no limits; they are applied on reading and, for the gains, once more when the equalizer
 * state is built.
 */
#include "playback/settings/SoundSettings.h"

#include "render/settings/SettingNumber.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string_view>
#include <vector>

namespace CorvelaneVideo {

namespace {

constexpr double eqGainLimitDb = 12.0;
constexpr double boostLimitDb = 18.0;
constexpr double graphicBandQ = 1.41;
constexpr double lowestBandHz = 31.25;
// Kept as a positive amount and negated in makeEqState: the automatic pre-gain never goes below
// -24 dB.
constexpr double preGainFloorDb = 24.0;
constexpr double peakRateHz = 48000.0;

// Rounds halves away from zero and limits the result to LOW .. HIGH before converting, so that a
// huge number never reaches the integer conversion.
std::int32_t roundedClamped(double value, std::int32_t low, std::int32_t high)
{
    return static_cast<std::int32_t>(std::clamp(std::round(value), double(low), double(high)));
}

// All or nothing: the numbers gather in a local array and reach GAINS only when exactly ten were
// read, so "3,4" changes nothing.
bool readGains(std::string_view text, std::array<double, SoundSettings::eqBandCount>& gains)
{
    std::array<double, SoundSettings::eqBandCount> read{};
    std::size_t count = 0;
    while (true) {
        const std::size_t comma = text.find(',');
        const std::string_view item = text.substr(0, comma);
        double value = 0.0;
        // The count is tested first, so an eleventh item is refused before it could be written
        // past the array. A trailing comma fails too, since it leaves an empty item.
        if (count == read.size() || item.empty() || !readSettingNumber(item, value))
            return false;
        read[count++] = std::clamp(value, -eqGainLimitDb, eqGainLimitDb);
        if (comma == std::string_view::npos)
            break;
        text.remove_prefix(comma + 1);
    }
    if (count != read.size())
        return false;
    gains = read;
    return true;
}

void readLine(SoundSettings& s, std::string_view key, std::string_view value)
{
    if (key == "device") {
        // No endpoint id ends in a carriage return; keeping one would make the written text read
        // back shorter each time (only one CR is taken as the line's end).
        while (!value.empty() && value.back() == '\r')
            value.remove_suffix(1);
        s.device = std::string(value);
        return;
    }
    if (key == "eqGains") {
        readGains(value, s.eqGains);
        return;
    }
    // The device and the gains have returned by now: an empty device is a valid choice, and the
    // gains are a list. The keys below hold one number each.
    double number = 0.0;
    if (value.empty() || !readSettingNumber(value, number))
        return;
    // Rounded before the test, so 0.4 reads as off while 0.5 and -1 read as on.
    const bool flag = std::round(number) != 0.0;
    if (key == "mode") {
        const double rounded = std::round(number);
        // Not clamped like the presets: a 3 keeps the mode already set instead of choosing its
        // neighbour. Comparing as doubles also keeps an out-of-range number away from the integer
        // cast.
        if (rounded == 0.0 || rounded == 1.0 || rounded == 2.0)
            s.mode = static_cast<Corvelane::OutputMode>(static_cast<std::uint8_t>(rounded));
    } else if (key == "receiver") {
        s.receiver = flag;
    } else if (key == "cf") {
        s.cf = flag;
    } else if (key == "cfAmount") {
        s.cfAmount = std::clamp(number, 0.0, 1.0);
    } else if (key == "cfMode") {
        s.cfMode = roundedClamped(number, 0, 2);
    } else if (key == "eq") {
        s.eq = flag;
    } else if (key == "eqAuto") {
        s.eqAuto = flag;
    } else if (key == "comp") {
        s.comp = flag;
    } else if (key == "compPreset") {
        s.compPreset = roundedClamped(number, 0, 6);
    } else if (key == "limiter") {
        s.limiter = flag;
    } else if (key == "boost") {
        s.boost = std::clamp(number, 0.0, boostLimitDb);
    }
}

std::string threeDecimals(double value)
{
    // Room for the longest finite double in fixed form: a sign, 309 digits, the point and three
    // decimals make 314 characters.
    char buffer[400];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 3);
    return std::string(buffer, result.ptr);
}

const char* bit(bool value)
{
    return value ? "1" : "0";
}

}  // namespace

bool operator==(const SoundSettings& a, const SoundSettings& b)
{
    // Numbers are compared exactly, while the text keeps three decimals: a cfAmount of 0.1234
    // reads back as 0.123 and makes the two records unequal.
    return a.device == b.device && a.mode == b.mode && a.receiver == b.receiver && a.cf == b.cf &&
           a.cfAmount == b.cfAmount && a.cfMode == b.cfMode && a.eq == b.eq && a.eqAuto == b.eqAuto &&
           a.eqGains == b.eqGains && a.comp == b.comp && a.compPreset == b.compPreset &&
           a.limiter == b.limiter && a.boost == b.boost;
}

SoundSettings parseSoundSettings(const std::string& text)
{
    SoundSettings settings;
    forEachSettingLine(text, [&](std::string_view key, std::string_view value) {
        if (!value.empty() && value.back() == '\r')
            value.remove_suffix(1);
        readLine(settings, key, value);
    });
    return settings;
}

std::string soundSettingsToText(const SoundSettings& s)
{
    std::string gains;
    for (std::size_t i = 0; i < s.eqGains.size(); ++i)
        gains += (i ? "," : "") + threeDecimals(s.eqGains[i]);
    std::string text;
    text += "device=" + s.device + "\n";
    text += "mode=" + std::to_string(static_cast<unsigned>(s.mode)) + "\n";
    text += std::string("receiver=") + bit(s.receiver) + "\n";
    text += std::string("cf=") + bit(s.cf) + "\n";
    text += "cfAmount=" + threeDecimals(s.cfAmount) + "\n";
    text += "cfMode=" + std::to_string(s.cfMode) + "\n";
    text += std::string("eq=") + bit(s.eq) + "\n";
    text += std::string("eqAuto=") + bit(s.eqAuto) + "\n";
    text += "eqGains=" + gains + "\n";
    text += std::string("comp=") + bit(s.comp) + "\n";
    text += "compPreset=" + std::to_string(s.compPreset) + "\n";
    text += std::string("limiter=") + bit(s.limiter) + "\n";
    text += "boost=" + threeDecimals(s.boost) + "\n";
    return text;
}

Corvelane::EqState makeEqState(const SoundSettings& settings)
{
    Corvelane::EqState state;
    state.enabled = settings.eq;
    state.preGainDb = 0.0;
    for (std::size_t i = 0; i < state.bands.size(); ++i) {
        Corvelane::EqBand& band = state.bands[i];
        band.type = Corvelane::EqBand::Peaking;
        if (i < settings.eqGains.size()) {
            band.enabled = true;
            // Each band lies one octave above the last: i = 0 gives 31.25 Hz, i = 5 gives 1000 Hz
            // and i = 9 gives 16000 Hz.
            band.frequencyHz = lowestBandHz * std::ldexp(1.0, static_cast<int>(i));
            band.gainDb = std::clamp(settings.eqGains[i], -eqGainLimitDb, eqGainLimitDb);
            band.q = graphicBandQ;
        } else {
            band.enabled = false;
            band.frequencyHz = 1000.0;
            band.gainDb = 0.0;
            band.q = 1.0;
        }
    }
    if (settings.eqAuto) {
        // The peak is computed from the finished bands, so this must follow the loop. A peak of 6
        // dB gives a pre-gain of -6, one of 30 stops at -24, and a curve that only cuts gives 0.
        const double peak = std::max(Corvelane::eqPeakGainDb(state, peakRateHz), 0.0);
        state.preGainDb = peak > 0.0 ? -std::min(peak, preGainFloorDb) : 0.0;
    }
    return state;
}

}  // namespace CorvelaneVideo
