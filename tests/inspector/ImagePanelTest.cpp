/*
 * Drives an ImagePanel through its own widgets and through setSettings, then checks three views of
 * the result: the texts on the page, the record settings() reads back, and the records
 * settingsChanged emits. A Recorder attached before setSettings proves that filling is silent; one
 * attached after it sees just what the test's next action emits. Where filling alone has to be
 * checked through a record, a test moves some unrelated control to make the page emit one. The
 * tests build each page without a parent and share no state.
 */
#include "tests/inspector/Recorder.h"

#include "render/settings/PicturePreset.h"
#include "window/inspector/ImagePanel.h"
#include "window/inspector/PageKit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QSlider>

#include <gtest/gtest.h>

using namespace CorvelaneVideo;
using Emitted = CorvelaneTest::Recorder<ImageSettings>;

namespace {

// Indexes into adjustmentSliders and adjustmentValues, which run in the same order. Row 4, the one
// temperature fills, is written as a plain number in the label test.
constexpr int brightnessRow = 0, contrastRow = 1, gammaRow = 3, sharpnessRow = 5;
// Index into cropValues, not to be confused with the field of the same name in ImageSettings.
constexpr int cropTop = 1;

// Matches the whole caption, so the arrow, the minus sign and the degree sign must agree with the
// page character for character. Gives nullptr when nothing matches; callers use the result at
// once, so a caption renamed on the page must be renamed here too.
QPushButton* button(QWidget* page, const QString& text)
{
    for (QPushButton* candidate : page->findChildren<QPushButton*>())
        if (candidate->text() == text)
            return candidate;
    return nullptr;
}

// A record with shape, crop and picture values all set, so a test can tell which group an action
// touches. Both crops stay under the 40 % cap and therefore survive a trip through the page.
ImageSettings shaped()
{
    ImageSettings value;
    value.aspect = 16.0 / 9.0;
    value.scale = ImageSettings::ScaleFill;
    value.rotation = 90;
    value.mirrorV = true;
    value.cropLeft = 0.1;
    value.cropBottom = 0.25;
    value.contrast = 1.3;
    return value;
}

}  // namespace

TEST(ImagePage, BuildsTheListsAndTakesNoFocus)
{
    ImagePanel page;
    EXPECT_EQ(page.windowTitle(), "Corvelane Picture");
    EXPECT_EQ(page.minimumWidth(), 480);
    QStringList profiles;
    for (int i = 0; i < page.profileBox->count(); ++i)
        profiles << page.profileBox->itemText(i);
    EXPECT_EQ(profiles, QStringList({"Standard", "Cinema", "Vivid", "Night", "Custom"}));
    EXPECT_EQ(page.aspectBox->count(), 7);
    EXPECT_EQ(page.aspectBox->itemText(0), "Aspect ratio: as in the file");
    EXPECT_EQ(page.aspectBox->itemText(5), "Aspect ratio: 2,35:1");
    // The number travels as item data; the caption, with its decimal comma, is for display and
    // could not be parsed back reliably.
    EXPECT_DOUBLE_EQ(page.aspectBox->itemData(5).toDouble(), 2.35);
    EXPECT_EQ(page.scaleBox->itemText(3), "Scale: 100 % (pixel for pixel)");
    // One sample of several control kinds. The list type is spelled out because the pointers have
    // different classes and a bare braced list would not deduce a common one.
    for (QWidget* control : std::initializer_list<QWidget*>{page.profileBox, page.adjustmentSliders[2],
                                                           page.cropSliders[3], page.mirrorHCheck,
                                                           button(&page, "Reset all"), button(&page, "⟲ −90°")})
        EXPECT_EQ(control->focusPolicy(), Qt::NoFocus);
}

// The profile is worked out from the picture values: preset 2's values stored with preset 0 show
// as "Vivid" and read back as 2.
TEST(ImagePage, FillingEmitsNothingAndMatchesThePresetFromTheValues)
{
    ImagePanel page;
    Emitted emitted(&page, &ImagePanel::settingsChanged);
    ImageSettings value;
    applyPicturePreset(value, 2);
    value.preset = 0;  // a stale field: the page matches the values
    page.setSettings(value);
    EXPECT_EQ(emitted.count(), 0u);
    EXPECT_EQ(page.profileBox->currentText(), "Vivid");
    EXPECT_EQ(page.settings().preset, 2);
}

// Choosing Custom alters no value, so there is nothing to emit. Moving a slider, in contrast,
// makes the page look for a matching profile again after the change.
TEST(ImagePage, CustomChangesNothingAndSlidersMoveTheProfile)
{
    ImagePanel page;
    Emitted emitted(&page, &ImagePanel::settingsChanged);
    page.profileBox->setCurrentIndex(CustomPicturePreset);
    EXPECT_EQ(emitted.count(), 0u);
    EXPECT_TRUE(isNeutralPicture(page.settings()));

    // Puts the profile box back in line with the neutral values; left on Custom, it would make the
    // check after the slider move meaningless.
    page.setSettings(ImageSettings{});
    page.adjustmentSliders[sharpnessRow]->setValue(20);
    ASSERT_EQ(emitted.count(), 1u);
    EXPECT_EQ(emitted.last().preset, CustomPicturePreset);
    EXPECT_EQ(page.profileBox->currentIndex(), CustomPicturePreset);
    // Sharpness 0 makes the values equal to Standard again, so the box returns by itself. Were
    // that move to emit as well, the count would be 3.
    page.adjustmentSliders[sharpnessRow]->setValue(0);
    ASSERT_EQ(emitted.count(), 2u) << "the profile box moving back emits nothing more";
    EXPECT_EQ(emitted.last().preset, 0);
    EXPECT_EQ(page.profileBox->currentText(), "Standard");
}

TEST(ImagePage, PresetEmitsOnceWithItsValuesAndKeepsShapeAndCrop)
{
    ImagePanel page;
    page.setSettings(shaped());
    Emitted emitted(&page, &ImagePanel::settingsChanged);
    page.profileBox->setCurrentIndex(1);
    ASSERT_EQ(emitted.count(), 1u);
    // Points into the Recorder's vector, so it holds only while nothing more is emitted: another
    // record may reallocate the storage.
    const ImageSettings& got = emitted.last();
    const PicturePreset& cinema = picturePresets[1];
    EXPECT_DOUBLE_EQ(got.contrast, cinema.contrast);
    EXPECT_DOUBLE_EQ(got.saturation, cinema.saturation);
    EXPECT_DOUBLE_EQ(got.gamma, cinema.gamma);
    EXPECT_DOUBLE_EQ(got.temperature, cinema.temperature);
    EXPECT_DOUBLE_EQ(got.sharpness, cinema.sharpness);
    EXPECT_EQ(got.preset, 1);
    EXPECT_NEAR(got.aspect, 16.0 / 9.0, 1e-9);
    EXPECT_EQ(got.scale, ImageSettings::ScaleFill);
    EXPECT_EQ(got.rotation, 90);
    EXPECT_TRUE(got.mirrorV);
    EXPECT_DOUBLE_EQ(got.cropLeft, 0.1);
    EXPECT_DOUBLE_EQ(got.cropBottom, 0.25);
}

// Both clicks act on one page: 0 − 90 wraps to 270, and 270 + 90 = 360 wraps to 0, so the emitted
// angle is neither negative nor 360.
TEST(ImagePage, RotationWrapsBothWays)
{
    ImagePanel page;
    Emitted emitted(&page, &ImagePanel::settingsChanged);
    button(&page, "⟲ −90°")->click();
    ASSERT_EQ(emitted.count(), 1u);
    EXPECT_EQ(emitted.last().rotation, 270);
    EXPECT_EQ(page.rotationLabel->text(), "270°");
    button(&page, "⟳ +90°")->click();
    EXPECT_EQ(emitted.last().rotation, 0);
    EXPECT_EQ(page.rotationLabel->text(), "0°");
}

// The aspect put in, the list row it must select, and the aspect the page then hands out, which is
// the row's own value and not the stored one.
struct AspectCase {
    double stored;
    int index;
    double emitted;
};

class ImageAspects : public ::testing::TestWithParam<AspectCase> {};

TEST_P(ImageAspects, StoredAspectSelectsItsItemWithinAThousandth)
{
    ImagePanel page;
    ImageSettings value;
    value.aspect = GetParam().stored;
    page.setSettings(value);
    EXPECT_EQ(page.aspectBox->currentIndex(), GetParam().index);
    Emitted emitted(&page, &ImagePanel::settingsChanged);
    // Filling emits nothing, so an unrelated control is toggled to get a record built from what
    // the page now holds.
    page.mirrorHCheck->toggle();
    ASSERT_EQ(emitted.count(), 1u);
    EXPECT_NEAR(emitted.last().aspect, GetParam().emitted, 1e-9);
}

// 1.7778 is about 0.00002 from 16:9 and snaps to it; 2.3509 is 0.0009 from 2.35, just inside the
// limit. 1.5 is near no row, so it falls back to row 0 and goes out as 0.0, the file's own aspect.
INSTANTIATE_TEST_SUITE_P(ImagePage, ImageAspects,
                         ::testing::Values(AspectCase{1.7778, 2, 16.0 / 9.0}, AspectCase{1.5, 0, 0.0},
                                           AspectCase{2.3509, 5, 2.35}, AspectCase{1.0, 6, 1.0},
                                           AspectCase{0.0, 0, 0.0}));

// The cap applies on filling: 0.5 already reads "40 %", and the next record carries 0.4, so the
// stored excess is lost once the user changes anything.
TEST(ImagePage, CropIsClampedToFortyPercent)
{
    ImagePanel page;
    ImageSettings value;
    value.cropTop = 0.5;
    page.setSettings(value);
    EXPECT_EQ(page.cropValues[cropTop]->text(), "40 %");
    Emitted emitted(&page, &ImagePanel::settingsChanged);
    page.scaleBox->setCurrentIndex(2);
    ASSERT_EQ(emitted.count(), 1u);
    EXPECT_DOUBLE_EQ(emitted.last().cropTop, 0.4);
    EXPECT_EQ(emitted.last().scale, ImageSettings::ScaleStretch);
}

// Reset moves many controls, yet listeners must get one finished record and no half-reset ones in
// between.
TEST(ImagePage, ResetAllGivesStandardAndEmitsOnce)
{
    ImagePanel page;
    ImageSettings value = shaped();
    applyPicturePreset(value, 3);
    page.setSettings(value);
    Emitted emitted(&page, &ImagePanel::settingsChanged);
    button(&page, "Reset all")->click();
    ASSERT_EQ(emitted.count(), 1u);
    const ImageSettings& got = emitted.last();
    EXPECT_TRUE(isNeutralPicture(got));
    EXPECT_EQ(got.preset, 0);
    EXPECT_EQ(got.aspect, 0.0);
    EXPECT_EQ(got.scale, 0);
    EXPECT_EQ(got.rotation, 0);
    EXPECT_FALSE(got.mirrorV);
    EXPECT_EQ(got.cropLeft + got.cropTop + got.cropRight + got.cropBottom, 0.0);
    EXPECT_EQ(page.profileBox->currentText(), "Standard");
}

TEST(ImagePage, ValueLabelsReadAsTheUserExpects)
{
    ImagePanel page;
    EXPECT_EQ(page.adjustmentValues[gammaRow]->text(), "1.00");
    EXPECT_EQ(page.adjustmentValues[brightnessRow]->text(), "0");
    EXPECT_EQ(page.adjustmentValues[contrastRow]->text(), "100 %");
    // Brightness and temperature show as signed hundredths, 0.12 as "+12" and -0.35 as "-35";
    // gamma is rounded to two decimals, 1.456 to "1.46".
    ImageSettings value;
    value.brightness = 0.12;
    value.gamma = 1.456;
    value.temperature = -0.35;
    page.setSettings(value);
    EXPECT_EQ(page.adjustmentValues[brightnessRow]->text(), "+12");
    EXPECT_EQ(page.adjustmentValues[gammaRow]->text(), "1.46");
    EXPECT_EQ(page.adjustmentValues[4]->text(), "-35");
}

// Zero takes no sign, and a negative number brings its own minus.
TEST(SignedNumber, PlusOnlyFromOne)
{
    EXPECT_EQ(signedNumber(0), "0");
    EXPECT_EQ(signedNumber(-35), "-35");
    EXPECT_EQ(signedNumber(1), "+1");
    EXPECT_EQ(signedNumber(12), "+12");
}
