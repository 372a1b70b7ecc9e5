/*
 * Runs a SoundPanel against virtual audio endpoints and checks what it shows, what settings()
 * reads back and how many records settingsChanged emits for each action. Endpoints must be
 * installed before a page is built, and a page already built notices a change only through
 * refreshDevices. Much of the file counts records: one user action may move several widgets, and
 * the counts pin down which of those moves are allowed to emit. The mode hints have a fixture of
 * their own with no devices, and the compressor labels are tested without a page.
 */
#include "tests/inspector/Recorder.h"

#include "platform/audio/VirtualEndpoints.h"
#include "window/inspector/SoundPanel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QSlider>
#include <QTest>

#include <gtest/gtest.h>

using namespace CorvelaneVideo;
using Corvelane::OutputMode;
using Emitted = CorvelaneTest::Recorder<SoundSettings>;
namespace va = win::virtualaudio;

namespace {

class SoundPage : public ::testing::Test {
protected:
    void SetUp() override { installDevices({{"{speakers}", "Speakers"}, {"{phones}", "Headphones"}}); }
    void TearDown() override { va::uninstall(); }

    // Replaces the whole endpoint set, so a test can call it again to unplug or reorder devices
    // under a living page. The old set is removed first because SetUp has already installed one.
    static void installDevices(const std::vector<std::pair<std::string, std::string>>& devices)
    {
        va::uninstall();
        va::Configuration configuration;
        for (const auto& [id, name] : devices)
            configuration.endpoints.push_back(va::standardEndpoint(id, name));
        // The first device is the default; -1 stands for having none, as an index of 0 would point
        // past an empty list.
        configuration.defaultEndpoint = devices.empty() ? -1 : 0;
        va::install(configuration);
    }

    static QStringList items(const QComboBox* box)
    {
        QStringList texts;
        for (int i = 0; i < box->count(); ++i)
            texts << box->itemText(i);
        return texts;
    }

    // Leaves the other fields at their defaults, so the equaliser stays as a fresh record has it
    // and just the bands differ.
    static SoundSettings withGains(std::array<double, 10> gains)
    {
        SoundSettings value;
        value.eqGains = gains;
        return value;
    }
};

}  // namespace

TEST_F(SoundPage, FreshPageShowsTheDefaultRecordAndListsTheDevicesInOrder)
{
    SoundPanel page;
    EXPECT_EQ(page.windowTitle(), "Corvelane Sound");
    EXPECT_EQ(page.minimumWidth(), 600);
    EXPECT_EQ(items(page.deviceBox), QStringList({"Windows default device", "Speakers", "Headphones"}));
    EXPECT_EQ(items(page.modeBox), QStringList({"Shared (Windows mixer)", "Auto (direct if the device allows)",
                                                 "Exclusive (WASAPI Exclusive)"}));
    EXPECT_EQ(page.eqPresetBox->count(), 7);
    EXPECT_EQ(page.eqPresetBox->itemText(6), "Custom");
    EXPECT_EQ(items(page.compPresetBox),
              QStringList({"Soft", "Standard", "Voice", "Glue", "Punch", "Peak tamer", "Night"}));
    EXPECT_EQ(items(page.cfStrengthBox), QStringList({"Weak", "Medium", "Strong"}));
    EXPECT_TRUE(page.settings() == SoundSettings{});

    QStringList frequencies;
    // The band captions share the object name "hint" with the two longer text lines, which are
    // left out by pointer; what remains is the ten frequencies in the order of the bands.
    for (const QLabel* label : page.findChildren<QLabel*>(QStringLiteral("hint")))
        if (label != page.outputHint && label != page.preGainLine)
            frequencies << label->text();
    EXPECT_EQ(frequencies, QStringList({"31.3", "62.5", "125", "250", "500", "1k", "2k", "4k", "8k", "16k"}));
    EXPECT_EQ(page.deviceBox->focusPolicy(), Qt::NoFocus);
    EXPECT_EQ(page.eqCheck->focusPolicy(), Qt::NoFocus);
    // Not every control refuses focus: the device box and the equaliser check do, while the preset
    // box and the receiver check accept it.
    EXPECT_NE(page.eqPresetBox->focusPolicy(), Qt::NoFocus);
    EXPECT_NE(page.receiverCheck->focusPolicy(), Qt::NoFocus);
    // Ignored makes the layout disregard the text width, so a long device name cannot widen the
    // page.
    EXPECT_EQ(page.deviceBox->sizePolicy().horizontalPolicy(), QSizePolicy::Ignored);
}

TEST_F(SoundPage, FillingThePageNeverEmitsAndReadsBackWhatItShows)
{
    SoundPanel page;
    Emitted emitted(&page, &SoundPanel::settingsChanged);
    SoundSettings value;
    value.device = "{phones}";
    value.mode = OutputMode::AutoDirect;
    value.cf = true;
    value.cfAmount = 0.73;
    value.cfMode = 2;
    value.eq = true;
    // Stored as false on purpose: the page has no place for it and reads back true, so a caller
    // that needs the stored value must keep it itself.
    value.eqAuto = false;
    value.eqGains = {6, 5, 4, 2, 0, 0, 0, 0, 0, 0};
    value.comp = true;
    value.compPreset = 5;
    value.limiter = false;
    // The gain slider holds whole decibels, so 11.6 comes back as 12.
    value.boost = 11.6;
    page.setSettings(value);
    EXPECT_EQ(emitted.count(), 0u);
    EXPECT_EQ(page.deviceBox->currentText(), "Headphones");
    EXPECT_EQ(page.eqPresetBox->currentText(), "More bass");
    const SoundSettings shown = page.settings();
    EXPECT_EQ(shown.device, "{phones}");
    EXPECT_EQ(shown.mode, OutputMode::AutoDirect);
    EXPECT_TRUE(shown.cf);
    EXPECT_DOUBLE_EQ(shown.cfAmount, 0.73);
    EXPECT_EQ(shown.cfMode, 2);
    EXPECT_EQ(shown.compPreset, 5);
    EXPECT_EQ(shown.boost, 12);
    EXPECT_TRUE(shown.eqAuto) << "the page never carries the stored eqAuto";
    EXPECT_FALSE(page.gainSlider->isEnabled());
    // Disabling blocks the user, not setValue, so the change still arrives and is emitted with the
    // limiter off.
    page.gainSlider->setValue(3);
    ASSERT_EQ(emitted.count(), 1u);
    EXPECT_EQ(emitted.last().boost, 3) << "a disabled gain is still emitted";
    EXPECT_TRUE(emitted.last().eqAuto);
}

TEST_F(SoundPage, DeviceThatIsNotConnectedKeepsItsIdUntilTheNextRefresh)
{
    SoundPanel page;
    Emitted emitted(&page, &SoundPanel::settingsChanged);
    SoundSettings value;
    // Matches no installed endpoint, so the page adds a row for it: the default entry, two devices
    // and this one make 4, and it is selected at index 3.
    value.device = "{usb-dac}";
    page.setSettings(value);
    EXPECT_EQ(page.deviceBox->count(), 4);
    EXPECT_EQ(page.deviceBox->currentIndex(), 3);
    EXPECT_EQ(page.deviceBox->currentText(), "Selected device (not connected)");
    // Any change would do; it shows that the next record still names the absent device and does
    // not quietly switch to another.
    page.eqCheck->toggle();
    ASSERT_EQ(emitted.count(), 1u);
    EXPECT_EQ(emitted.last().device, "{usb-dac}");

    value.device = "{phones}";
    page.setSettings(value);
    // The page is not told, so its list is stale until refreshDevices rebuilds it; the missing
    // choice then falls back to row 0, the Windows default.
    installDevices({{"{speakers}", "Speakers"}});
    EXPECT_EQ(page.deviceBox->currentText(), "Headphones") << "a vanished device keeps its place until a refresh";
    page.refreshDevices();
    EXPECT_EQ(page.deviceBox->currentIndex(), 0);
    EXPECT_EQ(page.settings().device, "");
    EXPECT_EQ(emitted.count(), 1u) << "a refresh emits nothing";
}

TEST_F(SoundPage, RefreshKeepsTheChosenDeviceByItsExactId)
{
    SoundPanel page;
    page.deviceBox->setCurrentIndex(2);
    // The new order would fool a lookup by row, and "{PHONES}" one that ignores case. With the
    // default entry at 0, the exact id "{phones}" lands at row 3.
    installDevices({{"{PHONES}", "Other case"}, {"{new}", "New"}, {"{phones}", "Headphones"}});
    page.refreshDevices();
    EXPECT_EQ(page.deviceBox->currentData().toString(), "{phones}");
    EXPECT_EQ(page.deviceBox->currentIndex(), 3);
}

TEST_F(SoundPage, PresetEmitsOnceCustomNothingAndABandSwitchesToCustom)
{
    SoundPanel page;
    Emitted emitted(&page, &SoundPanel::settingsChanged);
    // The preset writes ten sliders, and their own signals must stay silent until the last one is
    // set; listeners would otherwise get mixtures of the old and new curve.
    page.eqPresetBox->setCurrentIndex(3);
    ASSERT_EQ(emitted.count(), 1u) << "ten sliders move, one record";
    EXPECT_EQ(emitted.last().eqGains, equaliserPresets[3].gains);
    EXPECT_EQ(page.bandValues[4]->text(), "+3");
    EXPECT_EQ(page.bandValues[0]->text(), "-2");

    // Custom has no gains of its own, so the bands stay where preset 3 put them and no record goes
    // out.
    page.eqPresetBox->setCurrentIndex(SoundPanel::customPreset);
    EXPECT_EQ(emitted.count(), 1u);
    EXPECT_EQ(page.settings().eqGains, equaliserPresets[3].gains);

    page.eqPresetBox->setCurrentIndex(0);
    ASSERT_EQ(emitted.count(), 2u);
    // One band moved by hand turns the box to Custom. The box must change without running its
    // handler, or the count would be 4 instead of 3.
    page.bandSliders[7]->setValue(4);
    ASSERT_EQ(emitted.count(), 3u) << "the box's own reaction does not run";
    EXPECT_EQ(page.eqPresetBox->currentIndex(), SoundPanel::customPreset);
    EXPECT_EQ(emitted.last().eqGains[7], 4);
    EXPECT_EQ(emitted.last().eqGains[0], 0);
    EXPECT_EQ(page.bandValues[7]->text(), "+4");
    EXPECT_EQ(page.bandValues[6]->text(), "0");
}

TEST_F(SoundPage, FillingSelectsTheExactlyMatchingPresetElseCustom)
{
    SoundPanel page;
    page.setSettings(withGains({2, 2, 1, 0, 0, -1, -2, -3, -4, -5}));
    EXPECT_EQ(page.eqPresetBox->currentText(), "Warm");
    // 2.5 is not Warm's 2, and near is not enough for a match. The slider takes whole steps and
    // shows 3.
    page.setSettings(withGains({2.5, 2, 1, 0, 0, -1, -2, -3, -4, -5}));
    EXPECT_EQ(page.eqPresetBox->currentIndex(), SoundPanel::customPreset);
    EXPECT_EQ(page.bandSliders[0]->value(), 3);
}

TEST_F(SoundPage, ReceiverMovesTheModeToExclusiveAndForcesItInEveryRecord)
{
    SoundPanel page;
    Emitted emitted(&page, &SoundPanel::settingsChanged);
    // Ticking first moves the mode box, which emits, and then emits for itself. A listener must
    // therefore expect two records from one click.
    page.receiverCheck->setChecked(true);
    EXPECT_EQ(emitted.count(), 2u) << "once from the mode box, once from the check box";
    // This is the item's data, not its row: Exclusive is the third row but carries 1.
    EXPECT_EQ(page.modeBox->currentData().toInt(), 1);
    EXPECT_EQ(emitted.last().mode, OutputMode::Exclusive);
    EXPECT_TRUE(emitted.last().receiver);
    EXPECT_TRUE(page.outputHint->text().startsWith("AC-3 and DTS are sent as IEC 61937"));

    // The box does move to Shared, but while the receiver is on the record overrides it. Read the
    // mode from settings, not from the box.
    page.modeBox->setCurrentIndex(0);
    EXPECT_EQ(emitted.last().mode, OutputMode::Exclusive) << "the receiver needs exclusive output";
    // Kept to show that the band label stands still while the slider under it moves to 5; it
    // catches up as "+5" once the receiver is unticked.
    const QString bandText = page.bandValues[0]->text();
    page.bandSliders[0]->setValue(5);
    EXPECT_EQ(page.bandValues[0]->text(), bandText) << "with the receiver on only the output hint changes";
    EXPECT_EQ(emitted.last().mode, OutputMode::Exclusive);

    page.receiverCheck->setChecked(false);
    EXPECT_EQ(page.modeBox->currentIndex(), 0) << "unticking leaves the mode box where it is";
    EXPECT_EQ(emitted.last().mode, OutputMode::Shared);
    EXPECT_EQ(page.bandValues[0]->text(), "+5");

    // Starts from Auto so that ticking has to move the box again: two records. Unticking leaves it
    // on Exclusive, so the next tick finds nothing to move and adds one.
    page.modeBox->setCurrentIndex(1);
    const std::size_t before = emitted.count();
    page.receiverCheck->setChecked(true);
    EXPECT_EQ(emitted.count(), before + 2);
    page.receiverCheck->setChecked(false);
    const std::size_t exclusive = emitted.count();
    page.receiverCheck->setChecked(true);
    EXPECT_EQ(emitted.count(), exclusive + 1) << "already exclusive: only the check box emits";
}

// A row of the mode box and the opening words of its hint; the rest of the text may change without
// breaking the test.
struct ModeHint {
    int index;
    const char* start;
};

class SoundModeHints : public ::testing::TestWithParam<ModeHint> {
protected:
    void SetUp() override
    {
        // No endpoints and no default, so the hint is checked on a page whose device list has just
        // the default entry.
        va::Configuration none;
        none.defaultEndpoint = -1;
        va::install(none);
    }
    void TearDown() override { va::uninstall(); }
};

TEST_P(SoundModeHints, HintFollowsTheMode)
{
    SoundPanel page;
    page.modeBox->setCurrentIndex(GetParam().index);
    EXPECT_TRUE(page.outputHint->text().startsWith(GetParam().start)) << page.outputHint->text().toStdString();
}

INSTANTIATE_TEST_SUITE_P(SoundPage, SoundModeHints,
                         ::testing::Values(ModeHint{0, "The sound goes through the Windows mixer"},
                                           ModeHint{1, "Direct output if the device accepts"},
                                           ModeHint{2, "The device is taken over completely"}));

TEST_F(SoundPage, GainAndPreGainLinesFollowTheSlidersAndTheEqualiserState)
{
    SoundPanel page;
    EXPECT_EQ(page.gainValue->text(), "+6 dB");
    EXPECT_EQ(page.preGainLine->text(), "Pre-gain: 0 dB");
    page.gainSlider->setValue(0);
    EXPECT_EQ(page.gainValue->text(), "0 dB");
    page.limiterCheck->setChecked(false);
    EXPECT_FALSE(page.gainSlider->isEnabled());
    page.limiterCheck->setChecked(true);
    EXPECT_TRUE(page.gainSlider->isEnabled());

    page.eqPresetBox->setCurrentIndex(1);
    // Computed from the page's own record by the function under the label, so the expected text
    // follows the preset if its gains are retuned.
    const double preGain = makeEqState(page.settings()).preGainDb;
    // Guards the comparison below: a value such as -0.04 would print as "-0.0" at one decimal and
    // show no real pre-gain.
    ASSERT_LT(preGain, -0.05);
    EXPECT_EQ(page.preGainLine->text(),
              QString("Pre-gain: %1 dB (removes overload from the boost)").arg(preGain, 0, 'f', 1))
        << "computed with the equaliser off too";
    // Choosing a preset fills the bands but does not switch the equaliser on.
    EXPECT_FALSE(page.settings().eq);
}

TEST_F(SoundPage, TextOfACheckRowTogglesOnlyOnALeftClick)
{
    SoundPanel page;
    page.resize(700, 900);
    page.show();
    // The check box carries its text in a separate label beside it, so the click has to be sent to
    // that label; the loop ends on the last one in the row.
    QLabel* text = nullptr;
    for (QLabel* label : page.receiverCheck->parentWidget()->findChildren<QLabel*>())
        text = label;
    ASSERT_NE(text, nullptr);
    // The right button goes first, while the box is clear: had it toggled, the left click would
    // clear the box again and the last check would fail.
    QTest::mouseClick(text, Qt::RightButton);
    EXPECT_FALSE(page.receiverCheck->isChecked());
    QTest::mouseClick(text, Qt::LeftButton);
    EXPECT_TRUE(page.receiverCheck->isChecked());
}

TEST(CompressorPresetLabel, NamesEachEnginePresetAndPassesOthersThrough)
{
    EXPECT_EQ(compressorPresetLabel("Gentle"), "Soft");
    EXPECT_EQ(compressorPresetLabel("Vocal"), "Voice");
    EXPECT_EQ(compressorPresetLabel("Tame peaks"), "Peak tamer");
    EXPECT_EQ(compressorPresetLabel("Night"), "Night");
    // Lookup is by exact case, so "night" is no known preset and comes back as it went in.
    EXPECT_EQ(compressorPresetLabel("night"), "night");
    // Unknown names are decoded as Latin-1, where byte FC is one letter. The literal is split
    // because a "c" right after the escape would be read as another hex digit.
    EXPECT_EQ(compressorPresetLabel("Br\xFC" "ckner"), QString::fromLatin1("Br\xFC" "ckner"));
}
