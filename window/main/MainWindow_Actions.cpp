// The player's actions and the entry points of the panels, menus and tool windows that the
// control bar, the top bar and the sidebar reach.
#include "window/main/MainWindow.h"

#include "i18n/Translate.h"
#include "library/pages/LibraryView.h"
#include "platform/window/WinWindow.h"
#include "render/settings/PicturePreset.h"
#include "render/widget/VideoRenderer.h"
#include "tools/dialogs/MultiViewWindow.h"
#include "ui/controls/ControlBar.h"
#include "window/inspector/ImagePanel.h"
#include "window/inspector/Inspector.h"
#include "window/inspector/SoundPanel.h"
#include "window/inspector/SubtitlePanel.h"
#include "window/main/PlayerActions.h"
#include "window/main/PlayerTables.h"
#include "window/main/WindowSettings.h"
#include "ui/texts/MediaNames.h"
#include "ui/texts/TimeTexts.h"

#include <QCursor>
#include <QPushButton>
#include <QSettings>
#include <QStackedWidget>
#include <QToolTip>

#include <algorithm>

namespace CorvelaneVideo {

// Turns an action number into a change of playback, sound, picture or window, and holds the
// helpers behind those actions. Control enters mostly through runAction, which calls a helper here
// or in another part of the window. The helpers change the playback controller, renderer or window
// flags first, then bring the widgets into line and show a short message or tool tip. The
// controller's fields are the shared truth for speed, delays, tracks and the repeat stretch, so
// several helpers read them back after a change. Settings meant to outlast the run are written to
// QSettings at the moment they change.
void MainWindow::setVolume(float gain)
{
    // Callers may pass a sum past either end: 0.98 + 0.05 becomes 1.0, so the volume actions need
    // no range check.
    volume = std::clamp(gain, 0.0f, 1.0f);
    controller->setVolume(volume);
    controlBar->setVolume(volume);
    // A volume above zero ends the mute, even when the step was downwards. Setting it to 0 leaves
    // the mute as it was.
    if (muted && volume > 0.0f)
        setMuted(false);
}

void MainWindow::setMuted(bool on)
{
    muted = on;
    controller->setMuted(on);
    controlBar->setMuted(on);
}

void MainWindow::togglePlay()
{
    runAction(TogglePlay);
}

void MainWindow::runAction(int action)
{
    // No action must leave a running auto-next countdown alone, so this test comes before the
    // cancel. Any other number cancels the countdown, even one that the range test below turns
    // away.
    if (action == NoAction)
        return;
    cancelAutoNext();
    // Read once, before any action runs, so the relative seeks start from where playback stood at
    // the request.
    const double position = controller->position();
    if (action < TogglePlay || action > lastPlayerAction)
        return;
    auto osd = [this](const QString& text) { showMessage(text, 1800); };
    // Every action has its case: the compiler names one that is left out.
    switch (static_cast<PlayerAction>(action)) {
    case TogglePlay:
        if (controller->state == PlaybackController::Playing)
            controller->pause();
        else
            controller->play();
        break;
    case Play: controller->play(); break;
    case Pause: controller->pause(); break;
    case Stop: controller->stop(); break;
    case SeekBack: controller->seek(position - seekStep); break;
    case SeekForward: controller->seek(position + seekStep); break;
    // Six seek steps make the long jump: with the default step of 5 seconds it goes 30 seconds,
    // and it grows with the user's setting.
    case SeekBackLong: controller->seek(position - 6.0 * seekStep); break;
    case SeekForwardLong: controller->seek(position + 6.0 * seekStep); break;
    case VolumeUp: setVolume(volume + 0.05f); break;
    case VolumeDown: setVolume(volume - 0.05f); break;
    case ToggleFullScreen: setFullScreen(!fullScreen); break;
    case LeaveFullScreen: setFullScreen(false); break;
    case ToggleMute: setMuted(!muted); break;
    case NextAudioTrack: cycleAudioTrack(); break;
    case ToggleDetails: setDetailsVisible(!detailsVisible); break;
    case NextSubtitleTrack: cycleSubtitleTrack(); break;
    case SubtitleEarlier: shiftSubtitleDelay(-0.1); break;
    case SubtitleLater: shiftSubtitleDelay(+0.1); break;
    case ToggleHardwareDecoding: toggleHardwareDecoding(); break;
    case ToggleSoundPanel: toggleSoundPanel(); break;
    case ToggleLibrary: showLibrary(pages->currentWidget() != static_cast<QWidget*>(libraryView)); break;
    case PreviousFile: playNeighbour(-1); break;
    case NextFile: playNeighbour(+1); break;
    case SeekToStart: controller->seek(0.0); break;
    case PreviousChapter:
    case NextChapter:
        // A false answer means there was nothing to step through. Being at the last chapter still
        // counts as true, so this message does not appear there.
        if (!stepChapter(action == NextChapter ? +1 : -1))
            osd(translateUi(QStringLiteral("This film has no chapters")));
        break;
    case ABRepeat: stepRepeat(); break;
    case Slower: stepSpeed(-1); break;
    case Faster: stepSpeed(+1); break;
    case NormalSpeed:
        controller->setSpeed(1.0);
        osd(translateUi(QStringLiteral("Speed 1×")));
        break;
    case PreviousFrame: controller->stepFrame(-1); break;
    case NextFrame: controller->stepFrame(+1); break;
    case Snapshot: makeSnapshot(); break;
    case ToggleAlwaysOnTop: setAlwaysOnTop(!alwaysOnTop); break;
    case SoundEarlier: shiftSoundDelay(-0.05); break;
    case SoundLater: shiftSoundDelay(+0.05); break;
    case TogglePicturePanel: togglePicturePanel(); break;
    case ShowAnalyzer: showAnalyzer(); break;
    case CycleScale: cycleScale(); break;
    // The first test of this method already returned for this value; the case only keeps the
    // switch complete.
    case NoAction: break;
    }
}

void MainWindow::showToolTip(const QString& text)
{
    // Kept as plain text, before the escaping and the markup are added, so that tests compare the
    // words themselves.
    lastToolTip = text;
    // Stream titles come from the file: escaped inside a rich text, so no markup of theirs counts.
    QToolTip::showText(QCursor::pos(), QStringLiteral("<p style='white-space:pre'>%1</p>").arg(text.toHtmlEscaped()),
                       this);
}

void MainWindow::shiftSoundDelay(double delta)
{
    // The offset stays within five seconds either way, however often the key is pressed.
    controller->soundOffset = std::clamp(controller->soundOffset + delta, -5.0, 5.0);
    // Rounding to whole milliseconds hides the small error that repeated 0.05 steps leave in the
    // sum. A negative number brings its own minus sign, so only a positive one gets a sign added;
    // zero shows none.
    const long ms = std::lround(controller->soundOffset * 1000.0);
    showMessage(translateUi(QStringLiteral("Sound: %1%2 ms"))
                    .arg(ms > 0 ? translateUi(QStringLiteral("+")) : QString())
                    .arg(ms),
                1800);
}

void MainWindow::shiftSubtitleDelay(double delta)
{
    // Whole milliseconds, so that steps that cancel out read +0.0, never -0.0.
    const double target = std::round((controller->subtitleDelay + delta) * 1000.0) / 1000.0;
    controller->setSubtitleDelay(target);
    // The text is made from what the controller now holds, not from the requested target. The sign
    // is put in front by hand and the digits come from the absolute value, so -0.3 reads as
    // "-0.3".
    const double delay = controller->subtitleDelay;
    showToolTip(translateUi(QStringLiteral("Subtitle delay: %1%2 s"))
                    .arg(delay >= 0.0 ? QStringLiteral("+") : QStringLiteral("-"))
                    .arg(QString::number(std::abs(delay), 'f', 1)));
}

// Finds the table entry closest to the current speed and moves one entry from there, so a speed
// that is not in the table still steps sensibly. If neighbouring entries were 1.0 and 1.25, a
// speed of 1.1 would count as 1.0 and a step up would give 1.25. The table must not be empty, and
// must ascend for +1 to mean faster.
void MainWindow::stepSpeed(int direction)
{
    const double speed = controller->speed;
    int nearest = 0;
    for (int k = 1; k < static_cast<int>(kSpeedSteps.size()); ++k) {
        // The strict comparison lets the earlier entry win when two are equally near.
        if (std::abs(kSpeedSteps[static_cast<std::size_t>(k)] - speed) <
            std::abs(kSpeedSteps[static_cast<std::size_t>(nearest)] - speed))
            nearest = k;
    }
    // At either end the index stays put: the same speed is set again and the message still
    // appears.
    const int index = std::clamp(nearest + direction, 0, static_cast<int>(kSpeedSteps.size()) - 1);
    controller->setSpeed(kSpeedSteps[static_cast<std::size_t>(index)]);
    showMessage(translateUi(QStringLiteral("Speed ")) + speedText(controller->speed), 1800);
}

// Seeks to a neighbouring chapter and returns false only if no file is open or the file has no
// chapters. The search takes the last chapter that has begun, so it relies on chapters sorted by
// start time.
bool MainWindow::stepChapter(int direction)
{
    const std::vector<ChapterInfo>& chapters = controller->mediaInfo.chapters;
    if (chapters.empty() || controller->state == PlaybackController::Closed)
        return false;
    const double p = controller->position();
    int current = 0;
    for (int i = 0; i < static_cast<int>(chapters.size()); ++i) {
        // The 0.05 second margin covers a position that reads just short of a chapter start. With
        // a chapter at 60, a position of 59.97 already counts as inside it; otherwise a step
        // forward would go to 60 again.
        if (chapters[static_cast<std::size_t>(i)].start <= p + 0.05)
            current = i;
    }
    int target = current + 1;
    // Stepping back first returns to the start of the current chapter, and goes to the one before
    // only within its first 3 seconds. With chapters at 0 and 60, a step back from 64 goes to 60,
    // and from 62 to 0.
    if (direction <= 0)
        target = p - chapters[static_cast<std::size_t>(current)].start > 3.0 ? current : current - 1;
    // Stepping back within the first chapter gives -1, which becomes a seek to that chapter's
    // start.
    target = std::max(target, 0);
    // From the last chapter a step forward has no target, so nothing is sought or shown.
    if (target < static_cast<int>(chapters.size())) {
        const ChapterInfo& chapter = chapters[static_cast<std::size_t>(target)];
        controller->seek(chapter.start);
        showMessage(chapter.title.empty() ? translateUi(QStringLiteral("Chapter %1")).arg(target + 1)
                                          : QString::fromStdString(chapter.title),
                    1800);
    }
    return true;
}

// One key walks through three states: the first press notes the start, the second sets the end and
// starts the repeat, the third clears it. Between the first two presses the start waits in
// pendingRepeatStart, where -1 means none, and the controller's pair is not touched until the end
// is known.
void MainWindow::stepRepeat()
{
    if (controller->state == PlaybackController::Closed)
        return;
    const double t = controller->position();
    // References into the controller: assigning to a or b below changes the repeat stretch itself.
    double& a = controller->repeatStart;
    double& b = controller->repeatEnd;
    if (b > a && a >= 0.0) {
        a = b = -1.0;
        pendingRepeatStart = -1.0;
        showMessage(translateUi(QStringLiteral("Repeat off")), 1800);
        return;
    }
    if (pendingRepeatStart < 0.0) {
        pendingRepeatStart = t;
        showMessage(translateUi(QStringLiteral("Repeat: start %1 (press the key again for the end)")).arg(formatTime(t)),
                    1800);
        return;
    }
    // Presses at 10.0 and 25.0 repeat that stretch; 10.0 and 10.3 are too close. A second press at
    // a position before the start gives a negative difference and is refused the same way.
    if (t - pendingRepeatStart >= 0.5) {
        a = pendingRepeatStart;
        b = t;
    } else {
        a = b = -1.0;
    }
    if (b > a && a >= 0.0)
        showMessage(translateUi(QStringLiteral("Repeat %1 – %2 (press the key again to stop)"))
                        .arg(formatTime(a), formatTime(t)),
                    1800);
    else
        showMessage(translateUi(QStringLiteral("The stretch is too short")), 1800);
    // Cleared after a refused stretch as well, so the next press notes a new start.
    pendingRepeatStart = -1.0;
}

void MainWindow::cycleAudioTrack()
{
    std::vector<const StreamInfo*> audio;
    for (const StreamInfo& stream : controller->mediaInfo.streams) {
        if (stream.kind == StreamKind::Audio)
            audio.push_back(&stream);
    }
    if (audio.empty()) {
        showToolTip(translateUi(QStringLiteral("This file has no sound")));
        return;
    }
    if (audio.size() == 1) {
        showToolTip(translateUi(QStringLiteral("One audio track: ")) + audioTrackText(*audio.front()));
        return;
    }
    // Stays at the first track when the controller's stream matches none in the list.
    std::size_t next = 0;
    for (std::size_t i = 0; i < audio.size(); ++i) {
        // Compares stream indexes, which need not equal places in this list. With audio streams 1,
        // 2 and 4 and stream 4 playing, i is 2 and (2 + 1) % 3 leads back to stream 1.
        if (audio[i]->index == controller->audioStream)
            next = (i + 1) % audio.size();
    }
    controller->selectAudioStream(audio[next]->index);
    showToolTip(translateUi(QStringLiteral("Sound: ")) + audioTrackText(*audio[next]));
}

// Goes through the usable tracks with "off" as one more stop, written as -1. With usable ids 3 and
// 5 the order is off, 3, 5, off. A selected track that is not among the usable ones also leads to
// off.
void MainWindow::cycleSubtitleTrack()
{
    std::vector<std::int32_t> usable;
    for (const SubtitleTrackInfo& track : controller->subtitleTracks()) {
        if (track.usable)
            usable.push_back(track.id);
    }
    if (usable.empty())
        return;
    const std::int32_t current = controller->selectedSubtitleTrack;
    std::int32_t choice = usable.front();
    if (current >= 0) {
        const auto found = std::find(usable.begin(), usable.end(), current);
        choice = found != usable.end() && found + 1 != usable.end() ? *(found + 1) : -1;
    }
    controller->selectSubtitleTrack(choice);
}

void MainWindow::cycleScale()
{
    const std::int32_t mode = imagePanel->settings().scale;
    // Modes run from 0 to 3; both 3 and a value outside the range lead to 0. The result also
    // indexes kPictureModes below, so that table needs an entry for each of the four.
    const std::int32_t next = mode >= 0 && mode < 3 ? mode + 1 : 0;
    ImageSettings settings = imagePanel->settings();
    settings.scale = next;
    // The preset is matched again after the scale has changed, so the stored preset belongs to the
    // new combination.
    settings.preset = matchPicturePreset(settings);
    // The panel gets the new settings too, because the next call of this method reads the current
    // mode from it.
    imagePanel->setSettings(settings);
    setImageSettings(settings);
    showMessage(translateUi(QString::fromUtf8(kPictureModes[static_cast<std::size_t>(next)].osdText)), 1800);
}

void MainWindow::setAlwaysOnTop(bool on)
{
    alwaysOnTop = on;
    // The flags keep position and size, so the zeros are ignored, and the window does not take the
    // focus.
    win::SetWindowPos(reinterpret_cast<win::HWND>(winId()), on ? win::HWND_TOPMOST : win::HWND_NOTOPMOST, 0, 0, 0, 0,
                      win::SWP_NOSIZE | win::SWP_NOMOVE | win::SWP_NOACTIVATE);
    QSettings().setValue(settingKeys::kAlwaysOnTop, on);
    showMessage(on ? translateUi(QStringLiteral("Always on top: on")) : translateUi(QStringLiteral("Always on top: off")),
                1800);
}

void MainWindow::applyAlwaysOnTopLater()
{
    // Runs once control is back in the event loop. With the window as context, the call is dropped
    // if the window is destroyed first.
    QTimer::singleShot(0, this, [this] { setAlwaysOnTop(true); });
}

void MainWindow::setDetailsVisible(bool visible)
{
    // The wish is remembered even in full screen, where the column itself stays hidden.
    detailsVisible = visible;
    detailsColumn->setVisible(visible && !fullScreen);
}

void MainWindow::toggleHardwareDecoding()
{
    controller->setHardwareDecoding(!controller->hardwareDecoding);
    showToolTip(controller->hardwareDecoding ? translateUi(QStringLiteral("Hardware decoding on"))
                                             : translateUi(QStringLiteral("Hardware decoding off")));
    refreshTrackLists();
    updateDecoderHint();
}

// Shows the inspector on the given tab and marks the matching top bar button. Marking both buttons
// on each call moves the mark when the user switches tabs directly; the subtitle tab leaves both
// unmarked.
void MainWindow::showInspectorTab(int tab)
{
    inspector->showTab(static_cast<Inspector::Tab>(tab));
    inspector->show();
    // In a narrow layout the navigation is closed when the inspector opens.
    if (isNarrowLayout()) {
        navOpen = false;
        updateChrome();
    }
    setPanelButtonOpen(soundButton, tab == Inspector::Sound);
    setPanelButtonOpen(pictureButton, tab == Inspector::Picture);
    updateChrome();
}

void MainWindow::toggleSoundPanel()
{
    // Closes only if this very tab is showing; with another tab open, the same request switches to
    // sound.
    if (inspector->isVisible() && inspector->currentTab() == Inspector::Sound) {
        closeInspector();
        return;
    }
    // The device list and the values are refilled before the panel appears, so it opens with the
    // controller's current settings.
    soundPanel->refreshDevices();
    soundPanel->setSettings(controller->soundSettings);
    showInspectorTab(Inspector::Sound);
}

void MainWindow::togglePicturePanel()
{
    if (inspector->isVisible() && inspector->currentTab() == Inspector::Picture) {
        closeInspector();
        return;
    }
    showInspectorTab(Inspector::Picture);
}

void MainWindow::toggleSubtitlePanel()
{
    // Unlike the sound and picture entries, a second request leaves the open panel as it is.
    if (inspector->isVisible() && inspector->currentTab() == Inspector::Subtitles)
        return;
    showInspectorTab(Inspector::Subtitles);
}

void MainWindow::closeInspector()
{
    inspector->hide();
    setPanelButtonOpen(soundButton, false);
    setPanelButtonOpen(pictureButton, false);
    updateChrome();
}


void MainWindow::setSoundSettings(const SoundSettings& settings)
{
    controller->setSoundSettings(settings);
    // Saves what the controller holds after the call rather than the argument, so the stored text
    // matches the settings in use.
    QSettings().setValue(settingKeys::kSound, QString::fromStdString(soundSettingsToText(controller->soundSettings)));
}

// Applies and saves, but does not touch the picture panel; a caller that changes settings from
// elsewhere must update the panel itself, as cycleScale does.
void MainWindow::setImageSettings(const ImageSettings& settings)
{
    renderer->setImageSettings(settings);
    QSettings().setValue(settingKeys::kImage, QString::fromStdString(imageSettingsToText(settings)));
}

void MainWindow::setSubtitleAppearance(const SubtitleAppearance& appearance)
{
    renderer->setSubtitleAppearance(appearance);
    QSettings().setValue(settingKeys::kSubtitleLook, QString::fromStdString(subtitleAppearanceToText(appearance)));
}


// The opposite direction to setSoundSettings: the controller's settings are the source, and the
// panel and the stored text follow them.
void MainWindow::syncSoundSettings()
{
    soundPanel->setSettings(controller->soundSettings);
    QSettings().setValue(settingKeys::kSound, QString::fromStdString(soundSettingsToText(controller->soundSettings)));
}

}  // namespace CorvelaneVideo
