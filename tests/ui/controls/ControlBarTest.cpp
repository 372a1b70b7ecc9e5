/*
 * Drives the seek slider and the control bar with hand-made mouse events and checks what they
 * emit, show and paint. The events are sent directly, so each one has been handled when its helper
 * returns and no event loop has to run. Most slider tests share a 100 s slider on which 10 s reads
 * as value 1000. A rule checked throughout is that setters stay silent and only user actions come
 * out as signals; spies on all of a class's own signals watch for this. Painting is checked by
 * comparing grabbed images before and after a change.
 */
#include "ui/controls/ControlBar.h"
#include "ui/controls/SeekSlider.h"
#include "ui/theme/StyleSheet.h"

#include <QDir>
#include <QLabel>
#include <QMetaMethod>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QSlider>
#include <QToolButton>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

using namespace CorvelaneVideo;

namespace {

// Follows Qt's convention: button() is the one that caused the event, buttons() those held after
// it. A press holds its button, a release holds none, and a move has no cause but reports BUTTON
// as held, so a move with the default argument is a left drag.
void sendMouse(QWidget* widget, QEvent::Type type, QPoint at, Qt::MouseButton button = Qt::LeftButton)
{
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease || type == QEvent::MouseMove
                                      ? Qt::MouseButtons(type == QEvent::MouseMove ? button : Qt::NoButton)
                                      : Qt::MouseButtons(button);
    QMouseEvent event(type, QPointF(at), widget->mapToGlobal(QPointF(at)),
                      type == QEvent::MouseMove ? Qt::NoButton : button, held, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &event);
}

// With no button held the move is a plain hover and not a drag.
void hover(QWidget* widget, QPoint at)
{
    sendMouse(widget, QEvent::MouseMove, at, Qt::NoButton);
}

void leave(QWidget* widget)
{
    QEvent event(QEvent::Leave);
    QCoreApplication::sendEvent(widget, &event);
}

// One fixed pixel format lets images from different grabs be compared directly.
QImage grabbed(QWidget* widget)
{
    return widget->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// Both images must have the same size, and x must lie inside them.
bool columnsDiffer(const QImage& a, const QImage& b, int x)
{
    for (int y = 0; y < a.height(); ++y) {
        if (a.pixel(x, y) != b.pixel(x, y))
            return true;
    }
    return false;
}

// A slider 401 px wide, so x = seconds * 4 over a 100 s file.
std::unique_ptr<SeekSlider> hundredSecondSlider()
{
    auto slider = std::make_unique<SeekSlider>();
    // The columns run from 0 to 400, so the last one is exactly 100 s.
    slider->resize(401, 40);
    slider->setDuration(100);
    return slider;
}

// Every signal of OBJECT's own class, spied on.
std::vector<std::unique_ptr<QSignalSpy>> spyOnAllSignals(QObject* object)
{
    std::vector<std::unique_ptr<QSignalSpy>> spies;
    const QMetaObject* meta = object->metaObject();
    // Starting at methodOffset() skips inherited methods. For a SeekSlider this leaves out
    // QSlider's valueChanged, which needs a spy of its own.
    for (int i = meta->methodOffset(); i < meta->methodCount(); ++i) {
        const QMetaMethod method = meta->method(i);
        if (method.methodType() == QMetaMethod::Signal)
            spies.push_back(std::make_unique<QSignalSpy>(object, method));
    }
    return spies;
}

// Searches by accessible name, which stays fixed while the tool tip follows the state: the play
// button is still "Play (Space)" when its tip says "Pause (Space)". Gives null when no button has
// the name.
QToolButton* buttonWithName(ControlBar& bar, const QString& name)
{
    for (QToolButton* button : bar.findChildren<QToolButton*>()) {
        if (button->accessibleName() == name)
            return button;
    }
    return nullptr;
}

// The texts come in the order of the child labels: elapsed time first, then remaining time.
QStringList timeTexts(ControlBar& bar)
{
    QStringList texts;
    for (QLabel* label : bar.findChildren<QLabel*>()) {
        if (label->objectName() == QLatin1String("timeLabel"))
            texts << label->text();
    }
    return texts;
}

// The seek slider is a QSlider too, so the type alone would not tell the two apart.
QSlider* volumeSlider(ControlBar& bar)
{
    for (QSlider* slider : bar.findChildren<QSlider*>()) {
        if (slider->accessibleName() == QLatin1String("Volume"))
            return slider;
    }
    return nullptr;
}

}  // namespace

TEST(SeekSlider, PressDragReleaseSeeksOnceAtTheRelease)
{
    auto slider = hundredSecondSlider();
    QSignalSpy seeks(slider.get(), &SeekSlider::seekRequested);
    // The press alone already moves the handle: x 40 is 10 s, value 1000.
    sendMouse(slider.get(), QEvent::MouseButtonPress, {40, 20});
    EXPECT_TRUE(slider->dragging());
    EXPECT_EQ(slider->value(), 1000);
    sendMouse(slider.get(), QEvent::MouseMove, {200, 20});
    EXPECT_EQ(slider->value(), 5000);
    slider->setPosition(90);  // playback goes on meanwhile: the handle stays under the pointer
    EXPECT_EQ(slider->value(), 5000);
    EXPECT_EQ(seeks.count(), 0);
    // The point of release counts, not the last move: x 300 is 75 s, although the drag was last
    // seen at 50 s.
    sendMouse(slider.get(), QEvent::MouseButtonRelease, {300, 20});
    ASSERT_EQ(seeks.count(), 1);
    EXPECT_DOUBLE_EQ(seeks.at(0).at(0).toDouble(), 75.0);
    EXPECT_FALSE(slider->dragging());
    // With the drag over, playback positions move the handle again.
    slider->setPosition(90);
    EXPECT_EQ(slider->value(), 9000);
}

TEST(SeekSlider, OtherButtonsAndReleasesWithoutPressDoNothing)
{
    auto slider = hundredSecondSlider();
    slider->setPosition(10);
    QSignalSpy seeks(slider.get(), &SeekSlider::seekRequested);
    QSignalSpy values(slider.get(), &QSlider::valueChanged);
    sendMouse(slider.get(), QEvent::MouseButtonPress, {300, 20}, Qt::RightButton);
    sendMouse(slider.get(), QEvent::MouseButtonRelease, {300, 20}, Qt::RightButton);
    // A left release that no left press came before.
    sendMouse(slider.get(), QEvent::MouseButtonRelease, {300, 20});
    EXPECT_EQ(seeks.count(), 0);
    EXPECT_EQ(slider->value(), 1000);
    // Shown positions never reach the slider's own signals either.
    sendMouse(slider.get(), QEvent::MouseButtonPress, {100, 20});
    sendMouse(slider.get(), QEvent::MouseMove, {120, 20});
    slider->setDuration(100);
    EXPECT_EQ(values.count(), 0);
}

TEST(SeekSlider, ZeroDurationIgnoresTheMouseAndShowsNoBubble)
{
    SeekSlider slider;
    slider.resize(401, 40);
    // A negative duration counts as 0, which disables the slider.
    slider.setDuration(-5);
    EXPECT_EQ(slider.duration(), 0.0);
    EXPECT_FALSE(slider.isEnabled());
    const QImage before = grabbed(&slider);
    auto spies = spyOnAllSignals(&slider);
    sendMouse(&slider, QEvent::MouseButtonPress, {200, 20});
    hover(&slider, {220, 20});
    sendMouse(&slider, QEvent::MouseButtonRelease, {220, 20});
    slider.setPosition(50);
    EXPECT_FALSE(slider.dragging());
    // -1 stands for no hover.
    EXPECT_EQ(slider.hoverX(), -1);
    EXPECT_EQ(slider.value(), 0);
    for (const auto& spy : spies)
        EXPECT_EQ(spy->count(), 0) << spy->signal().constData();
    EXPECT_EQ(grabbed(&slider), before);
}

TEST(SeekSlider, HoverReportsTimeAndEndsOnLeaveOrLeftOfTheSlider)
{
    auto slider = hundredSecondSlider();
    QSignalSpy moved(slider.get(), &SeekSlider::hoverMoved);
    QSignalSpy ended(slider.get(), &SeekSlider::hoverEnded);
    const QImage plain = grabbed(slider.get());
    hover(slider.get(), {100, 20});
    hover(slider.get(), {100, 20});  // the same x again is no news
    ASSERT_EQ(moved.count(), 1);
    EXPECT_DOUBLE_EQ(moved.at(0).at(0).toDouble(), 25.0);
    EXPECT_EQ(moved.at(0).at(1).toInt(), 100);
    // Right of the slider the time is held at the end and the hover goes on, unlike on the left
    // side, where it ends.
    hover(slider.get(), {900, 20});
    EXPECT_DOUBLE_EQ(moved.last().at(0).toDouble(), 100.0);
    // The bubble sits in the top 18 rows.
    const QImage bubble = grabbed(slider.get());
    EXPECT_NE(bubble.copy(0, 0, 401, 18), plain.copy(0, 0, 401, 18));
    leave(slider.get());
    EXPECT_EQ(ended.count(), 1);
    EXPECT_EQ(slider->hoverX(), -1);
    // No hover is left to end, so a second leave must not be reported.
    leave(slider.get());
    EXPECT_EQ(ended.count(), 1);
    EXPECT_EQ(grabbed(slider.get()), plain);

    // While dragging, a leave keeps the hover; moving left of the slider ends it, and a release
    // outside the slider after a hover back in ends it too.
    sendMouse(slider.get(), QEvent::MouseButtonPress, {100, 20});
    sendMouse(slider.get(), QEvent::MouseMove, {120, 20});
    leave(slider.get());
    EXPECT_EQ(ended.count(), 1);
    // This ends the hover but not the drag: the value still follows the pointer, held at 0.
    sendMouse(slider.get(), QEvent::MouseMove, {-30, 20});
    EXPECT_EQ(ended.count(), 2);
    EXPECT_EQ(slider->value(), 0);
    sendMouse(slider.get(), QEvent::MouseMove, {60, 20});
    // The slider is 40 px high, so y 90 is below it.
    sendMouse(slider.get(), QEvent::MouseButtonRelease, {60, 90});
    EXPECT_EQ(ended.count(), 3);
    EXPECT_EQ(slider->hoverX(), -1);
}

TEST(SeekSlider, SecondsAtClampsToTheSlider)
{
    auto slider = hundredSecondSlider();
    EXPECT_DOUBLE_EQ(slider->secondsAt(-10), 0.0);
    EXPECT_DOUBLE_EQ(slider->secondsAt(0), 0.0);
    EXPECT_DOUBLE_EQ(slider->secondsAt(200), 50.0);
    EXPECT_DOUBLE_EQ(slider->secondsAt(400), 100.0);
    EXPECT_DOUBLE_EQ(slider->secondsAt(5000), 100.0);
    slider->setPosition(1e9);
    EXPECT_EQ(slider->value(), 10000);
    slider->setPosition(-1);
    EXPECT_EQ(slider->value(), 0);
    // A value other than 0 first, so that the fall to 0 for NaN shows. NaN fails every comparison,
    // so a plain clamp would let it through.
    slider->setPosition(50);
    slider->setPosition(std::nan(""));
    EXPECT_EQ(slider->value(), 0);
    slider->setDuration(std::nan(""));
    EXPECT_EQ(slider->duration(), 0.0);
    EXPECT_FALSE(slider->isEnabled());
}

struct MarkCase {
    double seconds;
    bool drawn;
};

class SeekSliderMarks : public ::testing::TestWithParam<MarkCase> {};

TEST_P(SeekSliderMarks, OnlyMarksInsideTheFileAreDrawn)
{
    auto slider = hundredSecondSlider();
    slider->setPosition(75);  // the handle away from every mark
    const QImage plain = grabbed(slider.get());
    slider->setMarks({GetParam().seconds});
    const QImage marked = grabbed(slider.get());
    // The column is four times the seconds, cut to a whole number: 0.6 s gives 2.4 and so column
    // 2, 99.9 s gives 399.6 and so column 399.
    const int x = static_cast<int>(GetParam().seconds / 100 * 400);
    EXPECT_EQ(columnsDiffer(plain, marked, x), GetParam().drawn);
    slider->setMarks({});
    EXPECT_EQ(grabbed(slider.get()), plain);
}

// Pins both ends: a mark at 0.5 s is left out and one at 0.6 s is drawn, while a mark exactly at
// the duration is left out and one just before it is drawn.
INSTANTIATE_TEST_SUITE_P(SeekSlider, SeekSliderMarks,
                         ::testing::Values(MarkCase{0.3, false}, MarkCase{0.5, false}, MarkCase{0.6, true},
                                           MarkCase{30, true}, MarkCase{99.9, true}, MarkCase{100, false}));

TEST(ControlBar, StartsEmptyAndDisabled)
{
    ControlBar bar;
    EXPECT_EQ(bar.objectName(), "controlBar");
    EXPECT_FALSE(bar.property("floating").toBool());
    EXPECT_EQ(timeTexts(bar), QStringList({"0:00", "-0:00"}));
    EXPECT_FALSE(bar.seekSlider()->isEnabled());
    EXPECT_FALSE(buttonWithName(bar, "Previous (comes with the playlist)")->isEnabled());
    EXPECT_FALSE(buttonWithName(bar, "Next (comes with the playlist)")->isEnabled());
    EXPECT_FALSE(bar.audioTracksButton()->isEnabled());
    EXPECT_EQ(bar.speedButton()->text(), "1×");
    EXPECT_EQ(bar.speedButton()->accessibleName(), "Playback speed");
    EXPECT_EQ(volumeSlider(bar)->value(), 0);
    // A focused button would take Space as its own click, and a focused slider the arrow keys, so
    // no child may accept focus.
    for (QWidget* child : bar.findChildren<QWidget*>())
        EXPECT_EQ(child->focusPolicy(), Qt::NoFocus) << child->metaObject()->className();
}

TEST(ControlBar, SettersEmitNothing)
{
    ControlBar bar;
    auto spies = spyOnAllSignals(&bar);
    // Shows that the spies really cover the bar's own signals. A signal added to ControlBar
    // changes this number.
    ASSERT_EQ(spies.size(), 14u);
    bar.setDuration(100);
    bar.setPosition(30.4);
    bar.setPlaying(true);
    bar.setMuted(true);
    bar.setVolume(0.455f);
    bar.setSpeedText("1.5×");
    bar.setSubtitlesActive(true);
    bar.setAudioTracksEnabled(true);
    bar.setNeighbours(true, false);
    bar.setFullScreen(true);
    bar.setFloating(true);
    bar.endHover();
    for (const auto& spy : spies)
        EXPECT_EQ(spy->count(), 0) << spy->signal().constData();

    // Both times are cut to whole seconds separately: 30.4 gives 0:30, and the remaining 69.6
    // gives 1:09, so they add up to one second less than the duration.
    EXPECT_EQ(timeTexts(bar), QStringList({"0:30", "-1:09"}));
    // 0.455 is 45.5 percent, rounded to 46 and not cut to 45.
    EXPECT_EQ(volumeSlider(bar)->value(), 46);
    EXPECT_EQ(bar.speedButton()->text(), "1.5×");
    EXPECT_TRUE(bar.property("floating").toBool());
    EXPECT_TRUE(bar.audioTracksButton()->isEnabled());
    EXPECT_TRUE(bar.seekSlider()->isEnabled());
    EXPECT_EQ(bar.seekSlider()->value(), 3040);
    EXPECT_EQ(buttonWithName(bar, "Play (Space)")->toolTip(), "Pause (Space)");
    EXPECT_EQ(buttonWithName(bar, "Full screen (F)")->toolTip(), "Leave full screen (Esc)");
    EXPECT_EQ(buttonWithName(bar, "Previous (comes with the playlist)")->toolTip(), "Previous file in the folder (PgUp)");
    EXPECT_EQ(buttonWithName(bar, "Next (comes with the playlist)")->toolTip(), "There is no next file");
    EXPECT_FALSE(buttonWithName(bar, "Next (comes with the playlist)")->isEnabled());

    // Past the end the elapsed time is shown as given, while the remaining time stops at zero.
    bar.setPosition(130);
    EXPECT_EQ(timeTexts(bar), QStringList({"2:10", "-0:00"}));
    bar.setDuration(0);
    EXPECT_EQ(timeTexts(bar), QStringList({"2:10", "-0:00"}));
    bar.setPlaying(false);
    bar.setFullScreen(false);
    EXPECT_EQ(buttonWithName(bar, "Play (Space)")->toolTip(), "Play (Space)");
    EXPECT_EQ(buttonWithName(bar, "Full screen (F)")->toolTip(), "Full screen (F)");
}

TEST(ControlBar, VolumeSliderMovesGiveGains)
{
    ControlBar bar;
    QSignalSpy volume(&bar, &ControlBar::volumeChanged);
    // Set on the inner slider, the value acts like a user's move and is emitted; setVolume() on
    // the bar is silent.
    volumeSlider(bar)->setValue(37);
    ASSERT_EQ(volume.count(), 1);
    EXPECT_FLOAT_EQ(volume.at(0).at(0).toFloat(), 0.37f);
}

// The name is the button's accessible name, the signal the start of the expected signal's
// signature.
struct ButtonCase {
    const char* name;
    const char* signal;
};

class ControlBarButtons : public ::testing::TestWithParam<ButtonCase> {};

TEST_P(ControlBarButtons, ClickEmitsItsRequestOnly)
{
    ControlBar bar;
    // These buttons start disabled, and click() on a disabled button does nothing.
    bar.setNeighbours(true, true);
    bar.setAudioTracksEnabled(true);
    auto spies = spyOnAllSignals(&bar);
    QToolButton* button = buttonWithName(bar, QString::fromUtf8(GetParam().name));
    ASSERT_NE(button, nullptr);
    button->click();
    // A spy gives the full signature, with its parameter list, so only the start is compared. The
    // wanted signal must come once and the others not at all.
    for (const auto& spy : spies)
        EXPECT_EQ(spy->count(), spy->signal().startsWith(GetParam().signal) ? 1 : 0) << spy->signal().constData();
}

INSTANTIATE_TEST_SUITE_P(
    ControlBar, ControlBarButtons,
    ::testing::Values(ButtonCase{"Previous (comes with the playlist)", "previousRequested"},
                      ButtonCase{"Play (Space)", "playPauseRequested"}, ButtonCase{"Stop", "stopRequested"},
                      ButtonCase{"Next (comes with the playlist)", "nextRequested"},
                      ButtonCase{"Playback speed", "speedRequested"}, ButtonCase{"Subtitles (S)", "subtitlesRequested"},
                      ButtonCase{"Picture format: fit, fill the screen, stretch, original size (R)", "formatRequested"},
                      ButtonCase{"Audio tracks (A)", "audioTracksRequested"}, ButtonCase{"Mute (M)", "muteToggled"},
                      ButtonCase{"Full screen (F)", "fullscreenRequested"}));

TEST(ControlBar, SliderHoverAndSeekBecomeTheBarsSignals)
{
    ControlBar bar;
    bar.resize(900, 90);
    // Placed away from the screen's corner so that bar and global coordinates differ and a mix-up
    // would show.
    bar.move(100, 200);
    bar.show();
    bar.setDuration(100);
    QSignalSpy hovers(&bar, &ControlBar::previewHover);
    QSignalSpy ended(&bar, &ControlBar::previewEnded);
    QSignalSpy seeks(&bar, &ControlBar::seekRequested);
    SeekSlider* slider = bar.seekSlider();
    const int x = slider->width() / 2;
    hover(slider, {x, 10});
    ASSERT_EQ(hovers.count(), 1);
    // The layout decides the slider's width, so the expected time is asked of the slider and not
    // written as a number.
    EXPECT_DOUBLE_EQ(hovers.at(0).at(0).toDouble(), slider->secondsAt(x));
    // The reported point has the mouse's x but lies on the slider's top edge: y 0, not the 10 of
    // the hover.
    const QPoint onBar = slider->mapTo(&bar, QPoint(x, 0));
    EXPECT_EQ(hovers.at(0).at(1).toPoint(), onBar);
    EXPECT_EQ(hovers.at(0).at(2).toPoint(), bar.mapToGlobal(onBar));
    // Drawn as an overlay, the bar never sees the mouse leave: endHover stands for it.
    bar.endHover();
    EXPECT_EQ(ended.count(), 1);
    // Pressed and released on the same spot: a click without a drag seeks as well.
    sendMouse(slider, QEvent::MouseButtonPress, {x, 10});
    sendMouse(slider, QEvent::MouseButtonRelease, {x, 10});
    ASSERT_EQ(seeks.count(), 1);
    EXPECT_DOUBLE_EQ(seeks.at(0).at(0).toDouble(), slider->secondsAt(x));
}

// Saved under the build folder to be looked at: the themed bar with chapter marks and a hover.
TEST(ControlBar, ThemedBarArtifact)
{
    QWidget page;
    page.setStyleSheet(applicationStyleSheet());
    page.resize(1000, 110);
    auto* bar = new ControlBar(&page);
    bar->setGeometry(0, 0, 1000, 110);
    page.show();
    bar->setDuration(3725);
    bar->setPosition(1000);
    bar->setVolume(0.8f);
    bar->setPlaying(true);
    bar->setNeighbours(true, true);
    bar->setAudioTracksEnabled(true);
    bar->seekSlider()->setMarks({600, 1800, 2400});
    // Needs the slider's real width, so it comes after show() has laid out the bar.
    hover(bar->seekSlider(), {bar->seekSlider()->width() / 3, 10});
    const QImage image = page.grab().toImage();
    const QString folder = QStringLiteral(CORVELANE_BINARY_DIR "/test-artifacts/controls");
    QDir().mkpath(folder);
    // Only the saving is checked; the picture is not compared with anything.
    EXPECT_TRUE(image.save(folder + "/control-bar.png"));
}
