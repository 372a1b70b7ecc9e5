/*
 * Places the picture, sound and subtitle pages in one Inspector and checks how it hosts them: each
 * page sits in a scroll area behind its tab, tab changes and the close button are reported as
 * signals, and page state outlives switching and hiding. The fixture builds the pages first and
 * hands them over with setPanels, after which the tests reach them both through the inspector and
 * through its own pointers.
 */
#include "tests/inspector/Recorder.h"

#include "platform/audio/VirtualEndpoints.h"
#include "window/inspector/ImagePanel.h"
#include "window/inspector/Inspector.h"
#include "window/inspector/SoundPanel.h"
#include "window/inspector/SubtitlePanel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalSpy>
#include <QSlider>
#include <QTabWidget>

#include <gtest/gtest.h>

using namespace CorvelaneVideo;
namespace va = win::virtualaudio;

namespace {

class InspectorPages : public ::testing::Test {
protected:
    // The virtual endpoints go in before SoundPanel is built, because the page lists the devices
    // in its constructor; otherwise it would show those of the machine running the test.
    void SetUp() override
    {
        va::Configuration configuration;
        configuration.endpoints = {va::standardEndpoint("{speakers}", "Speakers")};
        va::install(configuration);
        window.resize(1200, 800);
        picture = new ImagePanel(&window);
        sound = new SoundPanel(&window);
        subtitles = new SubtitlePanel(&window);
        inspector = new Inspector(&window);
        inspector->setPanels(picture, sound, subtitles);
    }
    // Runs while the pages still exist, since they go with the window when the fixture is
    // destroyed.
    void TearDown() override { va::uninstall(); }

    // Owns the whole tree through Qt parenting, so the pointers below are never deleted by hand.
    // Pages stay in it even after setPanels moves them under their scroll areas.
    QWidget window;
    ImagePanel* picture = nullptr;
    SoundPanel* sound = nullptr;
    SubtitlePanel* subtitles = nullptr;
    Inspector* inspector = nullptr;
};

}  // namespace

TEST_F(InspectorPages, EachPageIsAPlainChildOfItsScrollArea)
{
    EXPECT_EQ(inspector->objectName(), "inspector");
    EXPECT_EQ(inspector->width(), 500);
    EXPECT_EQ(inspector->minimumWidth(), 500);
    ASSERT_EQ(inspector->tabs->count(), 3);
    const QStringList names{"Picture", "Sound", "Subtitles"};
    const QList<QWidget*> pages{picture, sound, subtitles};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(inspector->tabs->tabText(i), names[i]);
        auto* area = qobject_cast<QScrollArea*>(inspector->tabs->widget(i));
        ASSERT_NE(area, nullptr);
        EXPECT_EQ(area->widget(), pages[i]);
        EXPECT_TRUE(area->widgetResizable());
        EXPECT_EQ(area->frameShape(), QFrame::NoFrame);
        // A page can also stand alone with a title and minimum width of its own; here it must be
        // neither a window nor force a width, or it could not shrink with the scroll area.
        EXPECT_FALSE(pages[i]->isWindow());
        EXPECT_EQ(pages[i]->windowType(), Qt::Widget);
        EXPECT_EQ(pages[i]->minimumWidth(), 0);
        EXPECT_FALSE(pages[i]->autoFillBackground());
    }
    EXPECT_EQ(inspector->currentTab(), Inspector::Picture);
}

TEST_F(InspectorPages, TabsReportTheirIndexAndTheCloseButtonAsksToClose)
{
    QSignalSpy tabs(inspector, &Inspector::tabChanged);
    QSignalSpy close(inspector, &Inspector::closeRequested);
    // Starting from Picture, each step goes to a different tab, so three changes give three
    // signals, whether made by setCurrentTab or showTab.
    inspector->setCurrentTab(Inspector::Subtitles);
    inspector->showTab(Inspector::Sound);
    inspector->setCurrentTab(Inspector::Picture);
    ASSERT_EQ(tabs.count(), 3);
    EXPECT_EQ(tabs.at(0).at(0).value<Inspector::Tab>(), Inspector::Subtitles);
    EXPECT_EQ(tabs.at(1).at(0).value<Inspector::Tab>(), Inspector::Sound);
    EXPECT_EQ(tabs.at(2).at(0).value<Inspector::Tab>(), Inspector::Picture);
    auto* button = qobject_cast<QPushButton*>(inspector->tabs->cornerWidget(Qt::TopRightCorner));
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->text(), "✕");
    EXPECT_EQ(button->toolTip(), "Close");
    EXPECT_EQ(button->size(), QSize(34, 30));
    EXPECT_EQ(button->property("kind").toString(), "ghost");
    // The button just emits the request; closing is left to whoever listens.
    button->click();
    EXPECT_EQ(close.count(), 1);
    EXPECT_TRUE(inspector->tabs->documentMode());
}

TEST_F(InspectorPages, PagesKeepTheirStateAcrossTabsAndHiding)
{
    // A child becomes visible only when its parent is, so without this the hide and show below
    // would not really hide or show the pages.
    window.show();
    inspector->show();
    picture->adjustmentSliders[0]->setValue(30);
    sound->eqPresetBox->setCurrentIndex(2);
    subtitles->quickColourButtons[1]->click();
    inspector->setCurrentTab(Inspector::Sound);
    inspector->hide();
    inspector->show();
    inspector->setCurrentTab(Inspector::Subtitles);
    inspector->setCurrentTab(Inspector::Picture);
    // Slider position 30 reads back as 0.3, and the last band of "More treble" as 6.
    EXPECT_DOUBLE_EQ(picture->settings().brightness, 0.3);
    EXPECT_EQ(sound->eqPresetBox->currentText(), "More treble");
    EXPECT_EQ(sound->settings().eqGains[9], 6);
    EXPECT_EQ(subtitles->appearance().colour, 0xFFE24Au);
}
