/*
 * Checks that sound settings survive the trip to text and back, and that an equaliser state is
 * built from them correctly. Most tests feed text to the parser and compare whole settings
 * objects, so a line that wrongly touches a second field fails too. The writer is held to an exact
 * layout and does not limit values; limits belong to the parser and to the equaliser state. The
 * last two tests skip text and look at the bands and the pre-gain.
 */
#include "playback/settings/SoundSettings.h"

#include "tests/render/GermanNumbers.h"

#include <gtest/gtest.h>

#include <clocale>

namespace {

using Corvelane::OutputMode;
using CorvelaneVideo::SoundSettings;
using CorvelaneVideo::makeEqState;
using CorvelaneVideo::parseSoundSettings;
using CorvelaneVideo::soundSettingsToText;

// Compared as one string, so a new key, another key order or another number of decimals breaks the
// first test and has to be changed here too.
const char* const defaultsText =
    "device=\nmode=0\nreceiver=0\ncf=0\ncfAmount=0.500\ncfMode=1\neq=0\neqAuto=1\n"
    "eqGains=0.000,0.000,0.000,0.000,0.000,0.000,0.000,0.000,0.000,0.000\n"
    "comp=0\ncompPreset=0\nlimiter=1\nboost=6.000\n";

class SoundSettingsText : public CorvelaneTest::GermanNumbers {};

TEST_F(SoundSettingsText, DefaultsAreWrittenByteForByte)
{
    EXPECT_EQ(soundSettingsToText(SoundSettings()), defaultsText);
    EXPECT_EQ(parseSoundSettings(defaultsText), SoundSettings());
}

TEST_F(SoundSettingsText, EmptyOrForeignTextGivesDefaults)
{
    EXPECT_EQ(parseSoundSettings(""), SoundSettings());
    // Each line fails on its own without spoiling the rest: wrong letter case, an unknown key, an
    // empty key, no equals sign, and a space before the key.
    EXPECT_EQ(parseSoundSettings("Boost=3\nvolume=2\n=4\nnoequals\n boost=3\n"), SoundSettings());
}

TEST_F(SoundSettingsText, RoundTripKeepsEveryField)
{
    SoundSettings s;
    // The equals sign inside the name checks that a line is split at its first one only.
    s.device = "{0.0.0.00000000}.{a=b}";
    s.mode = OutputMode::AutoDirect;
    s.receiver = true;
    s.cf = true;
    s.cfAmount = 0.25;
    s.cfMode = 2;
    s.eq = true;
    s.eqAuto = false;
    // The gains run from -11.5 to 8.75 in steps of 2.25. They stay within 12 dB and fit three
    // decimals exactly, so the final comparison can demand equality.
    for (std::size_t i = 0; i < s.eqGains.size(); ++i)
        s.eqGains[i] = -11.5 + 2.25 * double(i);
    s.comp = true;
    s.compPreset = 5;
    s.limiter = false;
    s.boost = 12.125;
    const std::string text = soundSettingsToText(s);
    EXPECT_NE(text.find("eqGains=-11.500,-9.250,"), std::string::npos) << text;
    EXPECT_EQ(parseSoundSettings(text), s);
}

TEST_F(SoundSettingsText, RoundTripKeepsThreeDecimals)
{
    SoundSettings s;
    s.cfAmount = 0.123456;
    s.boost = 3.14159;
    // Text holds three decimals, rounded rather than cut: 3.14159 is written as 3.142.
    const SoundSettings back = parseSoundSettings(soundSettingsToText(s));
    EXPECT_DOUBLE_EQ(back.cfAmount, 0.123);
    EXPECT_DOUBLE_EQ(back.boost, 3.142);
}

TEST_F(SoundSettingsText, CarriageReturnsBeforeLineFeedsParseAlike)
{
    std::string crlf;
    for (char c : std::string(soundSettingsToText([] {
             SoundSettings s;
             s.device = "speakers";
             s.boost = 9.0;
             s.eqGains[3] = 4.5;
             return s;
         }()))) {
        // A carriage return left on the line would end up in the device name, and would spoil the
        // numbers, since characters after a number make it invalid.
        if (c == '\n')
            crlf += '\r';
        crlf += c;
    }
    const SoundSettings s = parseSoundSettings(crlf);
    EXPECT_EQ(s.device, "speakers");
    EXPECT_EQ(s.boost, 9.0);
    EXPECT_EQ(s.eqGains[3], 4.5);
}

TEST_F(SoundSettingsText, WriterDoesNotClamp)
{
    SoundSettings s;
    s.boost = 40.0;
    s.compPreset = 9;
    // The same values read back would be limited, boost to 18 and compPreset to 6.
    const std::string text = soundSettingsToText(s);
    EXPECT_NE(text.find("boost=40.000\n"), std::string::npos);
    EXPECT_NE(text.find("compPreset=9\n"), std::string::npos);
}

// One line against the defaults: what the field becomes.
struct LineCase {
    const char* line;
    SoundSettings expected;
};

// Starts from the defaults, so an expected value differs only in what the lambda sets. The plain
// function pointer accepts only lambdas without captures.
SoundSettings with(void (*change)(SoundSettings&))
{
    SoundSettings s;
    change(s);
    return s;
}

// GermanNumbers already brings the gtest base class, so only the parameter interface is added;
// TestWithParam would bring a second one.
class SoundSettingsLine : public CorvelaneTest::GermanNumbers,
                          public ::testing::WithParamInterface<LineCase> {};

TEST_P(SoundSettingsLine, ParsesAsTheRulesSay)
{
    EXPECT_EQ(parseSoundSettings(GetParam().line), GetParam().expected) << GetParam().line;
}

const SoundSettings defaults;

// Numbers out of range move to the nearest limit, but an unknown mode falls back to the default.
// Whole numbers and switches round to nearest with halves going up: mode 0.5 becomes 1 and
// compPreset 5.5 becomes 6. Values like 1e300 must be limited before they become an int, as that
// conversion is undefined out of range. A gain list needs exactly ten valid numbers, or all of it
// is dropped.
INSTANTIATE_TEST_SUITE_P(Table, SoundSettingsLine, ::testing::Values(
    LineCase{"boost=25\n", with([](SoundSettings& s) { s.boost = 18.0; })},
    LineCase{"boost=abc\n", defaults},
    LineCase{"boost=\n", defaults},
    LineCase{"boost=3 \n", defaults},
    LineCase{"boost= 3\n", with([](SoundSettings& s) { s.boost = 3.0; })},
    LineCase{"boost=-2\n", with([](SoundSettings& s) { s.boost = 0.0; })},
    LineCase{"boost=2,5\n", defaults},
    LineCase{"boost=inf\n", defaults},
    LineCase{"boost=nan\n", defaults},
    LineCase{"mode=3\n", defaults},
    LineCase{"mode=-1\n", defaults},
    LineCase{"mode=1.6\n", with([](SoundSettings& s) { s.mode = OutputMode::AutoDirect; })},
    LineCase{"mode=0.5\n", with([](SoundSettings& s) { s.mode = OutputMode::Exclusive; })},
    LineCase{"receiver=0.4\n", defaults},
    LineCase{"receiver=0.5\n", with([](SoundSettings& s) { s.receiver = true; })},
    LineCase{"limiter=-0.7\n", with([](SoundSettings& s) { s.limiter = true; })},
    LineCase{"limiter=0\n", with([](SoundSettings& s) { s.limiter = false; })},
    LineCase{"eqAuto=0\n", with([](SoundSettings& s) { s.eqAuto = false; })},
    LineCase{"cfAmount=1.5\n", with([](SoundSettings& s) { s.cfAmount = 1.0; })},
    LineCase{"cfMode=7\n", with([](SoundSettings& s) { s.cfMode = 2; })},
    LineCase{"cfMode=-1e300\n", with([](SoundSettings& s) { s.cfMode = 0; })},
    LineCase{"compPreset=5.5\n", with([](SoundSettings& s) { s.compPreset = 6; })},
    LineCase{"compPreset=1e300\n", with([](SoundSettings& s) { s.compPreset = 6; })},
    LineCase{"device=a=b\n", with([](SoundSettings& s) { s.device = "a=b"; })},
    LineCase{"device=\n", defaults},
    LineCase{"eqGains=1,2,3\n", defaults},
    LineCase{"eqGains=1,2,3,4,5,6,7,8,9,10,11\n", defaults},
    LineCase{"eqGains=1,2,3,4,5,6,7,8,9,\n", defaults},
    LineCase{"eqGains=1,2,3,4,x,6,7,8,9,10\n", defaults},
    LineCase{"eqGains=1,2,3,4,20,6,7,8,9,-30\n", with([](SoundSettings& s) {
                 // Gains are limited one by one: 20 becomes 12 and -30 becomes -12, while their
                 // neighbours stay.
                 s.eqGains = {1, 2, 3, 4, 12, 6, 7, 8, 9, -12};
             })}));

TEST(SoundSettingsEq, BandsFollowTheGains)
{
    SoundSettings s;
    s.eq = true;
    s.eqAuto = false;
    s.eqGains[9] = 30.0;  // stored unclamped by hand: the state still clamps
    const Corvelane::EqState state = makeEqState(s);
    EXPECT_TRUE(state.enabled);
    EXPECT_EQ(state.preGainDb, 0.0);
    for (std::size_t i = 0; i < 10; ++i) {
        EXPECT_TRUE(state.bands[i].enabled);
        EXPECT_EQ(state.bands[i].type, Corvelane::EqBand::Peaking);
        // Each band lies an octave above the last, from 31.25 Hz at index 0 to 16000 Hz at index
        // 9.
        EXPECT_DOUBLE_EQ(state.bands[i].frequencyHz, 31.25 * double(1 << i));
        EXPECT_DOUBLE_EQ(state.bands[i].q, 1.41);
    }
    EXPECT_EQ(state.bands[9].gainDb, 12.0);
    // The two bands without a slider must stay off with neutral values.
    for (std::size_t i = 10; i < 12; ++i) {
        EXPECT_FALSE(state.bands[i].enabled);
        EXPECT_EQ(state.bands[i].frequencyHz, 1000.0);
        EXPECT_EQ(state.bands[i].gainDb, 0.0);
        EXPECT_EQ(state.bands[i].q, 1.0);
    }
}

TEST(SoundSettingsEq, AutomaticPreGainRemovesThePeak)
{
    SoundSettings s;
    s.eqGains.fill(12.0);
    Corvelane::EqState state = makeEqState(s);
    // The peak has to be measured without the pre-gain, or the correction would be counted in its
    // own input.
    Corvelane::EqState flat = state;
    flat.preGainDb = 0.0;
    const double peak = Corvelane::eqPeakGainDb(flat, 48000.0);
    // Neighbouring bands overlap, so ten gains of 12 dB add up to more than 12 dB.
    EXPECT_GT(peak, 12.0);
    EXPECT_DOUBLE_EQ(state.preGainDb, -std::min(peak, 24.0));
    EXPECT_GE(state.preGainDb, -24.0);

    // With no band above 0 dB there is no peak to remove, and the pre-gain must not turn positive
    // to make up for the cuts.
    s.eqGains.fill(-6.0);
    s.eqGains[4] = 0.0;
    EXPECT_EQ(makeEqState(s).preGainDb, 0.0);
}

}  // namespace
