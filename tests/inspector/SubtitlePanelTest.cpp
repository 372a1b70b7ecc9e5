/*
 * Drives the subtitle style panel as a user would, with clicks, slider moves and answers to the
 * colour dialog, and compares the record that appearanceChanged carries with the one expected. The
 * recorder is attached after the panel has been filled wherever a test counts user edits, so that
 * count() covers those edits alone. The colour dialog is modal, so its answer is arranged before
 * the click that opens it.
 */
#include "tests/inspector/Recorder.h"
#include "tests/support/WindowTestKit.h"

#include "window/inspector/SubtitlePanel.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QLabel>
#include <QPushButton>
#include <QSlider>

#include <gtest/gtest.h>

using namespace CorvelaneVideo;
using Emitted = CorvelaneTest::Recorder<SubtitleAppearance>;

namespace {

// The outline and inside fields are false because the default look has both true, so a reset from
// this look has to change them back.
SubtitleAppearance changedLook()
{
    SubtitleAppearance look;
    look.size = 1.8;
    look.colour = 0x123456;
    look.forceColour = true;
    look.background = 60;
    look.outline = false;
    look.lift = 0.15;
    look.inside = false;
    return look;
}

// Runs the colour dialog from the large button; ACTION answers it.
void answerColourDialog(SubtitlePanel& page, std::function<void(QColorDialog*)> action)
{
    // Stays false if no colour dialog turns up, which fails the check after the click.
    bool seen = false;
    CorvelaneTest::whenModalOpens([&](QWidget* modal) {
        auto* dialog = qobject_cast<QColorDialog*>(modal);
        seen = dialog != nullptr;
        if (dialog) {
            EXPECT_EQ(dialog->windowTitle(), "Subtitle colour");
            // QColor::rgb() puts 0xFF in the alpha byte, so 0xFF123456 is masked to 0x123456
            // before it is compared with the panel's colour.
            EXPECT_EQ(dialog->currentColor().rgb() & 0xFFFFFF, page.colour);
            action(dialog);
        } else {
            // Another modal has to be closed too, or click() would not return and the test would
            // hang.
            modal->close();
        }
    });
    page.colourButton->click();
    EXPECT_TRUE(seen);
}

}  // namespace

TEST(SubtitlePage, FillsWithoutEmittingAndReadsBackTheRecord)
{
    SubtitlePanel page;
    EXPECT_EQ(page.windowTitle(), "Subtitle style");
    EXPECT_EQ(page.minimumWidth(), 440);
    EXPECT_TRUE(page.appearance() == SubtitleAppearance{});
    Emitted emitted(&page, &SubtitlePanel::appearanceChanged);
    page.setAppearance(changedLook());
    // Filling the panel from code must not look like an edit by the user.
    EXPECT_EQ(emitted.count(), 0u);
    EXPECT_TRUE(page.appearance() == changedLook());
    // The size is a factor and the background already a percentage: 1.8 reads "180 %" and 60 reads
    // "60 %".
    EXPECT_EQ(page.sizeValue->text(), "180 %");
    EXPECT_EQ(page.backgroundValue->text(), "60 %");
    EXPECT_EQ(page.colourButton->toolTip(), "Choose the text colour");
    EXPECT_EQ(page.colourButton->focusPolicy(), Qt::NoFocus);
    EXPECT_NE(page.sizeSlider->focusPolicy(), Qt::NoFocus);
}

TEST(SubtitlePage, ColourKeepsOnlyItsLow24Bits)
{
    SubtitlePanel page;
    SubtitleAppearance look;
    // The top byte 0xAB has to be dropped on the way in, which leaves 0x123456.
    look.colour = 0xAB123456;
    page.setAppearance(look);
    EXPECT_EQ(page.colour, 0x123456u);
    EXPECT_TRUE(page.colourButton->styleSheet().contains("background:#123456;"));
    Emitted emitted(&page, &SubtitlePanel::appearanceChanged);
    // Any edit sends the whole record, so toggling the outline shows that the emitted colour is
    // the masked one as well.
    page.outlineCheck->toggle();
    ASSERT_EQ(emitted.count(), 1u);
    EXPECT_EQ(emitted.last().colour, 0x123456u);
}

TEST(SubtitlePage, ColourButtonStyleIsTheTemplateFilledIn)
{
    // The alpha byte 0xFF is dropped, and the width 28 goes into both the minimum and the maximum.
    // A small value is padded to six digits: 0x7 becomes #000007.
    EXPECT_EQ(colourButtonStyle(0xFF00E24A, 28),
              "QPushButton { background:#00e24a; border:1px solid #6a5238; border-radius:4px; min-width:28px; "
              "max-width:28px; min-height:22px; padding:0; }");
    EXPECT_TRUE(colourButtonStyle(0x7, 56).contains("background:#000007;"));
}

TEST(SubtitlePage, QuickColoursEmitEvenWhenTheColourStays)
{
    SubtitlePanel page;
    Emitted emitted(&page, &SubtitlePanel::appearanceChanged);
    page.quickColourButtons[0]->click();
    ASSERT_EQ(emitted.count(), 1u);
    EXPECT_EQ(emitted.last().colour, 0xFFFFFFu);
    page.quickColourButtons[1]->click();
    EXPECT_EQ(emitted.last().colour, 0xFFE24Au);
    page.quickColourButtons[3]->click();
    EXPECT_EQ(emitted.last().colour, 0x8CFF8Cu);
    EXPECT_TRUE(page.colourButton->styleSheet().contains("background:#8cff8c;"));
    EXPECT_EQ(emitted.count(), 3u);
}

TEST(SubtitlePage, CancelledColourDialogEmitsNothingAndTheSameColourEmitsOnce)
{
    SubtitlePanel page;
    page.setAppearance(changedLook());
    Emitted emitted(&page, &SubtitlePanel::appearanceChanged);
    answerColourDialog(page, [](QColorDialog* dialog) {
        // Green is picked before the dialog is rejected, so a panel that took over the dialog's
        // current colour early would show it here.
        dialog->setCurrentColor(QColor(0, 255, 0));
        dialog->reject();
    });
    EXPECT_EQ(emitted.count(), 0u);
    EXPECT_EQ(page.colour, 0x123456u);

    answerColourDialog(page, [](QColorDialog* dialog) { dialog->accept(); });
    ASSERT_EQ(emitted.count(), 1u);
    EXPECT_EQ(emitted.last().colour, 0x123456u);

    answerColourDialog(page, [](QColorDialog* dialog) {
        dialog->setCurrentColor(QColor(0x7F, 0xE9, 0xFF));
        dialog->accept();
    });
    ASSERT_EQ(emitted.count(), 2u);
    EXPECT_EQ(emitted.last().colour, 0x7FE9FFu);
}

TEST(SubtitlePage, ResetEmitsTheDefaultLookOnce)
{
    SubtitlePanel page;
    page.setAppearance(changedLook());
    Emitted emitted(&page, &SubtitlePanel::appearanceChanged);
    // The button is found by its text. If none matched, the count would stay 0 and the assertion
    // below would stop the test.
    for (QPushButton* button : page.findChildren<QPushButton*>())
        if (button->text() == "Reset")
            button->click();
    ASSERT_EQ(emitted.count(), 1u);
    EXPECT_TRUE(emitted.last() == SubtitleAppearance{});
    EXPECT_TRUE(emitted.last().outline);
    EXPECT_TRUE(emitted.last().inside);
}

struct LiftCase {
    int slider;
    const char* text;
    double lift;
};

class SubtitleLift : public ::testing::TestWithParam<LiftCase> {};

TEST_P(SubtitleLift, ReadsSignedAndEmitsHundredths)
{
    SubtitlePanel page;
    // Starts at 7, a value that no case uses. QSlider signals only a real change, so the case with
    // 0 would emit nothing if the slider already stood at 0.
    page.liftSlider->setValue(7);
    Emitted emitted(&page, &SubtitlePanel::appearanceChanged);
    page.liftSlider->setValue(GetParam().slider);
    EXPECT_EQ(page.liftValue->text(), GetParam().text);
    ASSERT_EQ(emitted.count(), 1u);
    EXPECT_DOUBLE_EQ(emitted.last().lift, GetParam().lift);
}

// The lift is the slider value divided by 100, and only values above zero get a sign added: 5
// reads "+5 %" and emits 0.05, while 0 reads plain "0 %".
INSTANTIATE_TEST_SUITE_P(SubtitlePage, SubtitleLift,
                         ::testing::Values(LiftCase{-20, "-20 %", -0.2}, LiftCase{0, "0 %", 0.0},
                                           LiftCase{5, "+5 %", 0.05}, LiftCase{40, "+40 %", 0.4}));
