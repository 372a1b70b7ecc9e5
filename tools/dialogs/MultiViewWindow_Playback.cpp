/*
 * Loads videos into a grid of tiles and drives them as one player from a shared control bar. A
 * loaded tile owns a PlaybackController, which loadIntoTile sets up with the stored speed, volume
 * and mute state. Play, pause and stop loop over the tiles, while the bar's position, duration and
 * track menu come from the selected one. Play may pass through a waiting phase: playAll starts the
 * tiles at once if their first pictures are up, and otherwise leaves firstPictureWait running
 * until they are or a time limit passes. refreshBar copies the resulting state back to the bar.
 */
#include "tools/dialogs/MultiViewWindow.h"

#include "i18n/Translate.h"
#include "playback/controller/PlaybackController.h"
#include "playback/settings/SoundSettings.h"
#include "render/widget/VideoRenderer.h"
#include "tools/dialogs/detail/DialogParts.h"
#include "ui/controls/ControlBar.h"
#include "ui/texts/MediaNames.h"

#include <QActionGroup>
#include <QFileDialog>
#include <QMenu>
#include <QSettings>
#include <QToolButton>

#include <algorithm>
#include <cmath>

namespace CorvelaneVideo {

namespace {

QString ui(const char* text) { return translateUi(QString::fromUtf8(text)); }

constexpr int firstPictureWaitLimitMs = 3000;

// Opens MENU modally just above BUTTON of the bar, whose left edge it shares.
void execAbove(QMenu& menu, const QWidget* button)
{
    menu.exec(button->mapToGlobal(QPoint(0, 0)) + QPoint(0, -menu.sizeHint().height() - 6));
}

}  // namespace

void MultiViewWindow::loadFiles(const std::vector<std::wstring>& paths)
{
    // A tile counts as free by its empty path, which loadIntoTile fills only after a successful
    // open. A file that fails to open therefore leaves its tile to the next path in the list.
    const auto freeTile = [this] {
        for (int i = 0; i < tileCount(); ++i) {
            if (tiles[static_cast<std::size_t>(i)]->path.empty())
                return i;
        }
        return -1;
    };
    for (const std::wstring& path : paths) {
        int index = freeTile();
        if (index < 0) {
            const int count = tileCount();
            if (count >= 6)
                return;
            // The grid grows in steps of 2, 4 and 6 tiles. Five files dropped on one empty tile
            // fill it, then grow the grid to 2, then 4, then 6. Once six tiles are taken, the
            // remaining paths are dropped.
            setWindowCount(count < 2 ? 2 : count < 4 ? 4 : 6);
            index = freeTile();
        }
        loadIntoTile(index, path, 0.0);
    }
}

bool MultiViewWindow::loadIntoTile(int index, const std::wstring& path, double startAt)
{
    if (index < 0 || index >= tileCount())
        return false;
    Tile& tile = *tiles[static_cast<std::size_t>(index)];
    // The new controller stays local until the file is open: a failure returns early and leaves
    // the tile's earlier controller and path in place.
    auto controller = std::make_unique<PlaybackController>(backendFactory(), tile.renderer, this);
    SoundSettings sound =
        parseSoundSettings(QSettings().value(QStringLiteral("audio/sound")).toString().toStdString());
    sound.mode = Corvelane::OutputMode::Shared;  // six exclusive outputs cannot share one device
    controller->setSoundSettings(sound);
    std::string error;
    if (!controller->open(path, error))
        return false;
    // A start within the first half second is not worth a seek; the file then plays from its
    // beginning.
    if (startAt > 0.5)
        controller->seek(startAt);
    controller->setSpeed(speed);
    // Each controller reports its own changes, but the bar shows one tile. The test runs at the
    // time of the signal, so the connection stays right when the selection moves.
    const auto changed = [this, index] {
        if (index == selected)
            refreshBar();
    };
    connect(controller.get(), &PlaybackController::positionChanged, this, changed);
    connect(controller.get(), &PlaybackController::stateChanged, this, changed);
    tile.controller = std::move(controller);
    tile.path = path;
    // The new controller has not been given the window's volume or mute state yet, and it must be
    // silent unless its tile is the selected one.
    applyVolumes();
    refreshTileLabels();
    refreshBar();
    return true;
}

void MultiViewWindow::playAll()
{
    if (firstPicturesShown()) {
        playTiles();
        return;
    }
    // A second play request during the wait must not restart the clock, or repeated requests could
    // push the time limit away.
    if (!firstPictureWait.isActive()) {
        waitingSince.start();
        firstPictureWait.start();
    }
    // The wait already counts as playing, so the bar changes at once although no tile has started.
    refreshBar();
}

// A tile whose file has video and no error yet shows its first picture at a tick after its open.
bool MultiViewWindow::firstPicturesShown() const
{
    return std::all_of(tiles.begin(), tiles.end(), [](const auto& tile) {
        const PlaybackController* c = tile->controller.get();
        // Empty tiles and files without video have no picture to wait for and count as ready;
        // otherwise they would hold the others until the limit.
        return !c || !c->hasVideo || c->picturesShown > 0;
    });
}

void MultiViewWindow::playWhenFirstPicturesShown()
{
    // After the limit the tiles start anyway, so one slow or broken file cannot block the rest.
    if (firstPicturesShown() || waitingSince.elapsed() >= firstPictureWaitLimitMs)
        playTiles();
}

void MultiViewWindow::playTiles()
{
    // Ending the wait first matters in pauseAll and stopAll too: a wait left running would start
    // the tiles again after the user had halted them.
    firstPictureWait.stop();
    for (const auto& tile : tiles) {
        if (tile->controller)
            tile->controller->play();
    }
    refreshBar();
}

void MultiViewWindow::pauseAll()
{
    firstPictureWait.stop();
    for (const auto& tile : tiles) {
        if (tile->controller)
            tile->controller->pause();
    }
    refreshBar();
}

void MultiViewWindow::stopAll()
{
    firstPictureWait.stop();
    for (const auto& tile : tiles) {
        if (tile->controller)
            tile->controller->stop();
    }
    refreshBar();
}

bool MultiViewWindow::anyPlaying() const
{
    // The wait is included so that the play/pause button cancels a pending start instead of asking
    // for another one.
    return firstPictureWait.isActive() || std::any_of(tiles.begin(), tiles.end(), [](const auto& tile) {
        return tile->controller && tile->controller->state == PlaybackController::Playing;
    });
}

void MultiViewWindow::seek(double seconds)
{
    if (seekTogether) {
        // No tile is sent to its very end, where its controller would end.
        for (const auto& tile : tiles) {
            // The target is clamped for each tile because durations differ. Seeking to 80 s puts a
            // 60 s file at 59.9 s, and a file shorter than 0.1 s goes to 0.
            if (tile->controller)
                tile->controller->seek(std::min(seconds, std::max(tile->controller->duration - 0.1, 0.0)));
        }
    } else if (PlaybackController* controller = tiles[static_cast<std::size_t>(selected)]->controller.get()) {
        controller->seek(seconds);
    }
    refreshBar();
}

void MultiViewWindow::selectTile(int index)
{
    if (index < 0 || index >= tileCount())
        return;
    selectAndRefresh(index);
}

void MultiViewWindow::selectAndRefresh(int index)
{
    selected = index;
    applyVolumes();
    refreshTileLabels();
    refreshBar();
}

void MultiViewWindow::applyVolumes()
{
    for (int i = 0; i < tileCount(); ++i) {
        if (PlaybackController* controller = tiles[static_cast<std::size_t>(i)]->controller.get()) {
            controller->setVolume(volume);
            // One tile is heard at a time: the others are muted whatever the user's own mute
            // setting is. This must run again whenever the selection, the volume or the mute state
            // changes.
            controller->setMuted(muted || i != selected);
        }
    }
}

void MultiViewWindow::refreshBar()
{
    // With no tiles, or an empty selected tile, the bar falls back to zero length and position.
    PlaybackController* controller = tiles.empty() ? nullptr : tiles[static_cast<std::size_t>(selected)]->controller.get();
    bar->setDuration(controller ? controller->duration : 0.0);
    bar->setPosition(controller ? controller->position() : 0.0);
    bar->setPlaying(anyPlaying());
    bar->setVolume(volume);
    bar->setMuted(muted);
    bar->setAudioTracksEnabled(controller && !controller->mediaInfo.streams.empty());
}

void MultiViewWindow::connectBar()
{
    connect(bar, &ControlBar::seekRequested, this, &MultiViewWindow::seek);
    connect(bar, &ControlBar::playPauseRequested, this, [this] {
        if (anyPlaying())
            pauseAll();
        else
            playAll();
    });
    connect(bar, &ControlBar::stopRequested, this, &MultiViewWindow::stopAll);
    connect(bar, &ControlBar::volumeChanged, this, [this](float gain) {
        volume = gain;
        // Moving the volume also lifts the mute, so the new level can be heard.
        muted = false;
        applyVolumes();
    });
    connect(bar, &ControlBar::muteToggled, this, [this] {
        muted = !muted;
        bar->setMuted(muted);
        applyVolumes();
    });
    connect(bar, &ControlBar::fullscreenRequested, this, &MultiViewWindow::toggleFullScreen);
    connect(bar, &ControlBar::speedRequested, this, &MultiViewWindow::showSpeedMenu);
    connect(bar, &ControlBar::audioTracksRequested, this, &MultiViewWindow::showAudioTrackMenu);
}

void MultiViewWindow::showSpeedMenu()
{
    QMenu menu(this);
    for (double value : {0.5, 0.75, 1.0, 1.25, 1.5, 2.0}) {
        QAction* action = menu.addAction(QString::number(value, 'g', 3) + ui("×"));
        action->setCheckable(true);
        // Speeds are floating-point values, so the tick is set by closeness and not by equality.
        action->setChecked(std::abs(speed - value) < 1e-9);
        connect(action, &QAction::triggered, this, [this, value] {
            // The stored speed also reaches files loaded later, through loadIntoTile.
            speed = value;
            for (const auto& tile : tiles) {
                if (tile->controller)
                    tile->controller->setSpeed(value);
            }
        });
    }
    execAbove(menu, bar->speedButton());
}

void MultiViewWindow::showAudioTrackMenu()
{
    PlaybackController* controller = tiles[static_cast<std::size_t>(selected)]->controller.get();
    if (!controller)
        return;
    QMenu menu(this);
    for (const StreamInfo& stream : controller->mediaInfo.streams) {
        if (stream.kind != StreamKind::Audio)
            continue;
        QAction* action = menu.addAction(audioTrackText(stream));
        action->setCheckable(true);
        action->setChecked(stream.index == controller->audioStream);
        // The controller is the connection's context object, so the connection goes away with it
        // and the captured pointer is not used after its destruction.
        connect(action, &QAction::triggered, controller,
                [controller, index = stream.index] { controller->selectAudioStream(index); });
    }
    // A file without sound tracks gives no entries, and then no empty menu pops up.
    if (!menu.isEmpty())
        execAbove(menu, bar->audioTracksButton());
}

void MultiViewWindow::showTileMenu(int index, const QPoint& globalPosition)
{
    const bool loaded = tiles[static_cast<std::size_t>(index)]->controller != nullptr;
    QMenu menu(this);
    connect(menu.addAction(ui("Open file…")), &QAction::triggered, this, [this, index] { openFileForTile(index); });
    QAction* sound = menu.addAction(ui("Sound from this window"));
    sound->setEnabled(loaded);
    connect(sound, &QAction::triggered, this, [this, index] {
        // The menu runs its own event loop, during which the number of tiles can change, so the
        // index is checked again when the action fires.
        if (index < tileCount())
            selectAndRefresh(index);
    });
    QAction* fill = menu.addAction(maximised == index ? ui("Back to the grid") : ui("Window fills the area"));
    connect(fill, &QAction::triggered, this, [this, index] { toggleMaximised(index); });
    QAction* clear = menu.addAction(ui("Clear the window"));
    clear->setEnabled(loaded);
    connect(clear, &QAction::triggered, this, [this, index] {
        if (index >= tileCount())
            return;
        Tile& tile = *tiles[static_cast<std::size_t>(index)];
        tile.controller.reset();
        // The empty path is what makes the tile free again for loadFiles.
        tile.path.clear();
        tile.renderer->clearPicture();
        refreshTileLabels();
        refreshBar();
    });
    menu.exec(globalPosition);
}

void MultiViewWindow::addFiles()
{
    const QStringList chosen = QFileDialog::getOpenFileNames(this, ui("Videos for the windows"));
    // A cancelled dialog returns an empty list, and loadFiles then does nothing.
    std::vector<std::wstring> paths;
    for (const QString& name : chosen)
        paths.push_back(name.toStdWString());
    loadFiles(paths);
}

void MultiViewWindow::openFileForTile(int index)
{
    // Tiles are counted from 0 in the code and from 1 in the text shown to the user.
    const QString chosen =
        QFileDialog::getOpenFileName(this, ui("Video for window %1").arg(QString::number(index + 1)));
    if (!chosen.isEmpty())
        loadIntoTile(index, chosen.toStdWString(), 0.0);
}

}  // namespace CorvelaneVideo
