// The player's actions and the entry points of the panels, menus and tool windows that the
// control bar, the top bar and the sidebar reach.
#include "window/main/MainWindow.h"

#include "render/widget/VideoRenderer.h"
#include "tools/dialogs/MultiViewWindow.h"
#include "window/controls/ControlBar.h"
#include "window/inspector/ImagePanel.h"
#include "window/inspector/Inspector.h"
#include "window/inspector/SoundPanel.h"
#include "window/inspector/SubtitlePanel.h"
#include "window/main/WindowSettings.h"

#include <QPushButton>
#include <QSettings>

#include <algorithm>

namespace CorvelaneVideo {

void MainWindow::setVolume(float gain)
{
    volume = std::clamp(gain, 0.0f, 1.0f);
    controller->setVolume(volume);
    controlBar->setVolume(volume);
}

void MainWindow::togglePlay()
{
    cancelAutoNext();
    if (controller->state == PlaybackController::Playing)
        controller->pause();
    else
        controller->play();
}

void MainWindow::toggleSoundPanel()
{
    const bool show = !(inspector->isVisible() && inspector->currentTab() == Inspector::Sound);
    inspector->showTab(Inspector::Sound);
    inspector->setVisible(show);
    setPanelButtonOpen(soundButton, show);
    setPanelButtonOpen(pictureButton, false);
    updateChrome();
}

void MainWindow::togglePicturePanel()
{
    const bool show = !(inspector->isVisible() && inspector->currentTab() == Inspector::Picture);
    inspector->showTab(Inspector::Picture);
    inspector->setVisible(show);
    setPanelButtonOpen(pictureButton, show);
    setPanelButtonOpen(soundButton, false);
    updateChrome();
}

void MainWindow::setFullScreen(bool on)
{
    if (on == fullScreen)
        return;
    fullScreen = on;
    if (on) {
        wasMaximized = isMaximized();
        showFullScreen();
    } else if (wasMaximized) {
        showMaximized();
    } else {
        showNormal();
    }
    controlBar->setFullScreen(on);
    updateChrome();
}

void MainWindow::setSoundSettings(const SoundSettings& settings)
{
    controller->setSoundSettings(settings);
    QSettings().setValue(settingKeys::kSound, QString::fromStdString(soundSettingsToText(controller->soundSettings)));
}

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

void MainWindow::cancelAutoNext()
{
    if (!autoNextTimer.isActive())
        return;
    autoNextTimer.stop();
    autoNextPath.clear();
    showMessage(QString(), 0);
}

// Finding the next file needs the library; until it is there the ended file stays.
void MainWindow::startAutoNext() {}

void MainWindow::syncSoundSettings()
{
    soundPanel->setSettings(controller->soundSettings);
    QSettings().setValue(settingKeys::kSound, QString::fromStdString(soundSettingsToText(controller->soundSettings)));
}

// The menus, previews, tools, About, the report offer and the file actions are entry points
// that their own parts of the window fill in; until then they leave everything as it is.
void MainWindow::playNeighbour(int) {}
bool MainWindow::playPlaylist(qint64, int) { return false; }
void MainWindow::showPreviewAt(double seconds, const QPoint& onBar, const QPoint& onScreen)
{
    previewHovering = true;
    previewSeconds = seconds;
    previewOnBar = onBar;
    previewOnScreen = onScreen;
}
void MainWindow::hidePreview() { previewHovering = false; }
void MainWindow::updatePreviewPopup() {}
void MainWindow::showAnalyzer() {}
void MainWindow::makeContactSheet(int, int) {}
void MainWindow::showTrim() {}
void MainWindow::showConverter() {}
void MainWindow::deleteFromDisk(const QString&) {}

void MainWindow::showMultiView()
{
    if (!multiView) {
        // Without a parent, so that it is a window of its own; closing the player deletes it.
        multiView = new MultiViewWindow(nullptr, {});
        multiView->setAttribute(Qt::WA_DeleteOnClose);
    }
    multiView->show();
    multiView->raise();
    multiView->activateWindow();
}

}  // namespace CorvelaneVideo
