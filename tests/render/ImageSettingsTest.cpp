/*
 * Checks how picture settings travel between numbers, text and presets. Single numbers are
 * formatted and read first, then whole settings texts of key=value lines, then the preset table
 * that is matched against the parsed values. Reading never fails as a whole: a line that is not
 * understood leaves its field as it was. The text tests run on the locale fixture, since a comma
 * as decimal point would break stored settings.
 */
#include "render/settings/ImageSettings.h"
#include "render/settings/PicturePreset.h"
#include "render/settings/SettingNumber.h"

#include "tests/render/GermanNumbers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

using namespace CorvelaneVideo;

namespace {

// gtest names a suite after its fixture class, so these empty classes give each group its own name
// with the shared locale set-up.
class SettingNumber : public CorvelaneTest::GermanNumbers {};
class ImageSettingsText : public CorvelaneTest::GermanNumbers {};

TEST_F(SettingNumber, FormatsNineSignificantDigitsWithAPoint)
{
    EXPECT_EQ(formatSettingNumber(1.1), "1.1");
    EXPECT_EQ(formatSettingNumber(0.0), "0");
    EXPECT_EQ(formatSettingNumber(0.92), "0.92");
    EXPECT_EQ(formatSettingNumber(-0.12), "-0.12");
    // Nine digits are kept and trailing zeros dropped. 1234567890 has ten digits, so it turns to
    // exponent form, where its last zero disappears.
    EXPECT_EQ(formatSettingNumber(1.0 / 3.0), "0.333333333");
    EXPECT_EQ(formatSettingNumber(1234567890.0), "1.23456789e+09");
    EXPECT_EQ(formatSettingNumber(1e-7), "1e-07");
}

TEST_F(SettingNumber, ReadsOnlyCompleteFiniteNumbers)
{
    struct Case {
        const char* text;
        bool ok;
        double value;
    };
    // Blanks may stand before the number but nothing may follow it, so "1.5\r" from a Windows line
    // end is refused. Hexadecimal is accepted: -0x1p-1 is -0.5. Text that overflows, such as
    // 1e999, is refused as not finite.
    const Case cases[] = {
        {"1.5", true, 1.5},     {"  1.5", true, 1.5},  {"\t-2", true, -2.0},
        {"+0.25", true, 0.25},  {"1e2", true, 100.0},  {"0x10", true, 16.0},
        {"-0x1p-1", true, -0.5}, {".5", true, 0.5},    {"5.", true, 5.0},
        {"", false, 0},         {" ", false, 0},       {"1,5", false, 0},
        {"1.5 ", false, 0},     {"1.5\r", false, 0},   {"abc", false, 0},
        {"inf", false, 0},      {"nan", false, 0},     {"1e999", false, 0},
        {"+-1", false, 0},      {"--1", false, 0},     {"0x", false, 0},
    };
    for (const Case& c : cases) {
        // A value no accepted case expects, so a reader that reports success without writing it is
        // caught.
        double value = -99.0;
        EXPECT_EQ(readSettingNumber(c.text, value), c.ok) << '"' << c.text << '"';
        if (c.ok) {
            EXPECT_DOUBLE_EQ(value, c.value) << c.text;
        }
    }
}

// The field is read through a function that returns double, so one table covers real, whole and
// yes/no settings alike.
struct ParseCase {
    std::string line;
    std::function<double(const ImageSettings&)> field;
    double expected;
};

// gtest finds this by the argument's type, so it has to stay in the namespace of ParseCase;
// otherwise a failure would print raw bytes.
void PrintTo(const ParseCase& c, std::ostream* os) { *os << c.line; }

// GermanNumbers is already a ::testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class ImageSettingsParse : public CorvelaneTest::GermanNumbers,
                           public ::testing::WithParamInterface<ParseCase> {};

TEST_P(ImageSettingsParse, ClampsPerKey)
{
    const ImageSettings s = parseImageSettings(GetParam().line + "\n");
    EXPECT_DOUBLE_EQ(GetParam().field(s), GetParam().expected) << GetParam().line;
}

// Converting to double makes a set mirror flag read as 1.0 and a clear one as 0.0.
double aspectOf(const ImageSettings& s) { return s.aspect; }
double scaleOf(const ImageSettings& s) { return s.scale; }
double rotationOf(const ImageSettings& s) { return s.rotation; }
double cropLeftOf(const ImageSettings& s) { return s.cropLeft; }
double cropBottomOf(const ImageSettings& s) { return s.cropBottom; }
double brightnessOf(const ImageSettings& s) { return s.brightness; }
double contrastOf(const ImageSettings& s) { return s.contrast; }
double saturationOf(const ImageSettings& s) { return s.saturation; }
double gammaOf(const ImageSettings& s) { return s.gamma; }
double temperatureOf(const ImageSettings& s) { return s.temperature; }
double sharpnessOf(const ImageSettings& s) { return s.sharpness; }
double mirrorHOf(const ImageSettings& s) { return s.mirrorH; }
double mirrorVOf(const ImageSettings& s) { return s.mirrorV; }

// Two rules are at work. Aspect, rotation and scale fall back to 0 when out of range: aspect=6
// gives 0 while 5.99 stays. The crops and colour values stop at the nearest limit instead, so
// cropLeft=0.5 gives 0.4 and contrast=9 gives 1.5. Rotation and scale drop their fraction first,
// so 90.7 is 90 and 3.9 is 3. A mirror is on for any number but zero, even -0.1. Keys must match
// exactly, including case and blanks, but a value may start with a blank.
INSTANTIATE_TEST_SUITE_P(
    Table, ImageSettingsParse,
    ::testing::Values(
        ParseCase{"aspect=6", aspectOf, 0.0}, ParseCase{"aspect=0.2", aspectOf, 0.0},
        ParseCase{"aspect=5.99", aspectOf, 5.99}, ParseCase{"aspect=2.35", aspectOf, 2.35},
        ParseCase{"aspect=-1", aspectOf, 0.0}, ParseCase{"rotation=450", rotationOf, 0.0},
        ParseCase{"rotation=90.7", rotationOf, 90.0}, ParseCase{"rotation=270", rotationOf, 270.0},
        ParseCase{"rotation=-90", rotationOf, 0.0}, ParseCase{"scale=3.9", scaleOf, 3.0},
        ParseCase{"scale=4", scaleOf, 0.0}, ParseCase{"scale=2", scaleOf, 2.0},
        ParseCase{"scale=-0.5", scaleOf, 0.0}, ParseCase{"scale=-1", scaleOf, 0.0},
        ParseCase{"cropLeft=0.5", cropLeftOf, 0.4}, ParseCase{"cropBottom=-1", cropBottomOf, 0.0},
        ParseCase{"cropBottom=0.125", cropBottomOf, 0.125},
        ParseCase{"brightness=-3", brightnessOf, -1.0}, ParseCase{"contrast=9", contrastOf, 1.5},
        ParseCase{"contrast=0.1", contrastOf, 0.5}, ParseCase{"saturation=2.5", saturationOf, 2.0},
        ParseCase{"gamma=0", gammaOf, 0.5}, ParseCase{"temperature=1.01", temperatureOf, 1.0},
        ParseCase{"sharpness=0.35", sharpnessOf, 0.35}, ParseCase{"mirrorH=1", mirrorHOf, 1.0},
        ParseCase{"mirrorH=-0.1", mirrorHOf, 1.0}, ParseCase{"mirrorV=0", mirrorVOf, 0.0},
        ParseCase{"mirrorV=yes", mirrorVOf, 0.0},
        // Not a complete number: ignored, the default stays.
        ParseCase{"contrast=1.2\r", contrastOf, 1.0}, ParseCase{"contrast=1,2", contrastOf, 1.0},
        ParseCase{"contrast=", contrastOf, 1.0}, ParseCase{"contrast=nan", contrastOf, 1.0},
        ParseCase{"contrast=inf", contrastOf, 1.0}, ParseCase{"Contrast=1.2", contrastOf, 1.0},
        ParseCase{" contrast=1.2", contrastOf, 1.0}, ParseCase{"=contrast=1.2", contrastOf, 1.0},
        ParseCase{"contrast=1.2=3", contrastOf, 1.0}, ParseCase{"contrast= 1.2", contrastOf, 1.2}));

TEST_F(ImageSettingsText, DefaultsWriteFifteenLinesInOrder)
{
    // The whole text is compared, so a new field, another order or a changed default shows up
    // here.
    EXPECT_EQ(imageSettingsToText(ImageSettings{}),
              "brightness=0\ncontrast=1\nsaturation=1\ngamma=1\ntemperature=0\nsharpness=0\n"
              "aspect=0\nscale=0\nrotation=0\nmirrorH=0\nmirrorV=0\n"
              "cropLeft=0\ncropTop=0\ncropRight=0\ncropBottom=0\n");
}

TEST_F(ImageSettingsText, RoundTripsEveryField)
{
    ImageSettings s;
    s.brightness = -0.125;
    s.contrast = 1.15;
    s.saturation = 1.35;
    s.gamma = 0.95;
    s.temperature = 0.08;
    s.sharpness = 0.1;
    s.aspect = 2.35;
    s.scale = ImageSettings::ScaleUnscaled;
    s.rotation = 270;
    s.mirrorH = true;
    s.mirrorV = true;
    s.cropLeft = 0.1;
    s.cropTop = 0.2;
    s.cropRight = 0.3;
    s.cropBottom = 0.4;
    const std::string text = imageSettingsToText(s);
    EXPECT_NE(text.find("brightness=-0.125\n"), std::string::npos) << text;
    EXPECT_NE(text.find("contrast=1.15\n"), std::string::npos) << text;
    const ImageSettings back = parseImageSettings(text);
    // Compared as text, which covers all fields at once and does not ask for bit-equal doubles
    // after nine digits.
    EXPECT_EQ(imageSettingsToText(back), text);
    // The preset was left at its default in s; parsing worked it out from the values, which match
    // no row.
    EXPECT_EQ(back.preset, CustomPicturePreset);
}

TEST_F(ImageSettingsText, LaterLinesWinAndUnknownKeysAreIgnored)
{
    // The last line counts even without a line end.
    const ImageSettings s =
        parseImageSettings("gamma=1.5\nnoise=3\nno equals\n\ngamma=0.7\nrotation=180");
    EXPECT_DOUBLE_EQ(s.gamma, 0.7);
    EXPECT_EQ(s.rotation, 180);
}

TEST_F(ImageSettingsText, PresetIsRecomputedAndNeverRead)
{
    // The line asks for 3, but the colour values are still the defaults, which match row 0.
    EXPECT_EQ(parseImageSettings("preset=3\n").preset, 0);
    const std::string cinema =
        "brightness=0\ncontrast=1.1\nsaturation=0.92\ngamma=0.95\ntemperature=0.08\nsharpness=0.1\n";
    EXPECT_EQ(parseImageSettings(cinema).preset, 1);
    // The added line overrides the earlier contrast, and 1.10001 is 1e-5 away from the row's 1.1,
    // more than matching allows.
    EXPECT_EQ(parseImageSettings(cinema + "contrast=1.10001\n").preset, CustomPicturePreset);
    EXPECT_EQ(imageSettingsToText(parseImageSettings(cinema)).find("preset"), std::string::npos);
}

TEST(PicturePreset, RowsAreTheFourNamedOnes)
{
    // Asserted because the loop and the checks below index the table. The order matters as well: a
    // row's index is the preset number.
    ASSERT_EQ(picturePresets.size(), 4u);
    const char* names[] = {"Standard", "Cinema", "Vivid", "Night"};
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_STREQ(picturePresets[i].name, names[i]);
        EXPECT_STREQ(picturePresets[i].label, names[i]);
    }
    EXPECT_DOUBLE_EQ(picturePresets[2].brightness, 0.02);
    EXPECT_DOUBLE_EQ(picturePresets[2].temperature, -0.05);
    EXPECT_DOUBLE_EQ(picturePresets[3].brightness, -0.12);
    EXPECT_DOUBLE_EQ(picturePresets[3].gamma, 1.1);
}

TEST(PicturePreset, ApplyThenMatchGivesTheIndexAndLeavesGeometry)
{
    // Rotation and crop are set beforehand to show that a preset replaces only the colour values.
    for (std::int32_t index = 0; index < 4; ++index) {
        ImageSettings s;
        s.rotation = 90;
        s.cropLeft = 0.1;
        applyPicturePreset(s, index);
        EXPECT_EQ(s.preset, index);
        EXPECT_EQ(matchPicturePreset(s), index);
        EXPECT_EQ(s.rotation, 90);
        EXPECT_DOUBLE_EQ(s.cropLeft, 0.1);
    }
}

TEST(PicturePreset, OutOfRangeIndexChangesNothing)
{
    // 4 is the first index past the table, and the index is signed, so -1 has to be refused as
    // well.
    for (std::int32_t index : {4, -1, 100}) {
        ImageSettings s;
        s.contrast = 1.3;
        s.preset = CustomPicturePreset;
        applyPicturePreset(s, index);
        EXPECT_DOUBLE_EQ(s.contrast, 1.3);
        EXPECT_EQ(s.preset, CustomPicturePreset);
    }
}

TEST(PicturePreset, MatchToleratesOneMillionth)
{
    ImageSettings s;
    applyPicturePreset(s, 3);
    s.temperature += 0.9e-6;
    EXPECT_EQ(matchPicturePreset(s), 3);
    // The offsets add up: 0.9e-6 + 1e-5 is about 1.09e-5, well past the tolerance.
    s.temperature += 1e-5;
    EXPECT_EQ(matchPicturePreset(s), CustomPicturePreset);
}

TEST(PicturePreset, NeutralPictureIsFalseAsSoonAsAnyAdjustmentMoves)
{
    EXPECT_TRUE(isNeutralPicture(ImageSettings{}));
    ImageSettings s;
    s.rotation = 180;
    s.scale = ImageSettings::ScaleFill;
    s.mirrorH = true;
    // Rotation, scale and mirroring do not count, as they leave the colours alone.
    EXPECT_TRUE(isNeutralPicture(s));
    s.sharpness = 2e-6;
    EXPECT_FALSE(isNeutralPicture(s));
    // Back within the tolerance of 1e-6, so that the next check depends on gamma alone, whose
    // neutral value is 1.
    s.sharpness = 0.5e-6;
    EXPECT_TRUE(isNeutralPicture(s));
    s.gamma = 1.00001;
    EXPECT_FALSE(isNeutralPicture(s));
}

}  // namespace
