// A window of one, two, four or six tiles, each playing its own file with its own controller;
// one control bar drives them all and only the selected tile is heard. GUI thread. Each tile
// record owns its controller (which owns its sound output); the destructor deletes every
// controller, ending their threads, before the frames they present to go.
//   MultiViewWindow.cpp           the controls, the tiles and their grid, maximised, full screen
//   MultiViewWindow_Playback.cpp  loading files, the transport, the selected tile, the menus
//   MultiViewWindow_Input.cpp     mouse, keys, drops and closing
#pragma once

#include "sound/output/IAudioBackend.h"

#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class QCheckBox;
class QComboBox;
class QFrame;
class QGridLayout;
class QLabel;

namespace CorvelaneVideo {

class ControlBar;
class PlaybackController;
class VideoRenderer;

using SoundOutputFactory = std::function<std::unique_ptr<Corvelane::IAudioBackend>()>;

class MultiViewWindow : public QWidget {
    Q_OBJECT

public:
    struct Tile {
        QFrame* frame = nullptr;
        QLabel* label = nullptr;
        VideoRenderer* renderer = nullptr;
        std::unique_ptr<PlaybackController> controller;
        std::wstring path;  // empty: a free tile
    };

    // An empty factory: each tile makes the default sound output.
    explicit MultiViewWindow(QWidget* parent = nullptr, SoundOutputFactory outputs = {});
    ~MultiViewWindow() override;

    void loadFiles(const std::vector<std::wstring>& paths);
    bool loadIntoTile(int index, const std::wstring& path, double startAt);
    // Every tile plays once each tile with a picture to show has shown its first (at most 3 s
    // later): a first draw is slow, and a clock that runs meanwhile drops the pictures it missed.
    void playAll();
    void pauseAll();
    void stopAll();
    void seek(double seconds);
    void selectTile(int index);
    // Only 1, 2, 4 and 6 are taken.
    bool setWindowCount(int count);
    void addFiles();
    void openFileForTile(int index);
    // Also while playAll waits for first pictures.
    bool anyPlaying() const;

    // What the tests and the owner read.
    int tileCount() const { return static_cast<int>(tiles.size()); }
    const Tile& tile(int index) const { return *tiles[static_cast<std::size_t>(index)]; }
    int selectedTile() const { return selected; }
    int maximisedTile() const { return maximised; }
    float windowVolume() const { return volume; }
    bool windowMuted() const { return muted; }
    ControlBar* controlBar() const { return bar; }

    static std::unique_ptr<Corvelane::IAudioBackend> defaultBackendFactory();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void buildControls();
    void connectBar();
    void rebuildTiles(int count);
    std::unique_ptr<Tile> makeTile();
    void layoutGrid();
    void refreshBar();
    void applyVolumes();
    void refreshTileLabels();
    void selectAndRefresh(int index);
    bool firstPicturesShown() const;
    void playWhenFirstPicturesShown();
    void playTiles();
    void toggleMaximised(int index);
    void toggleFullScreen();
    void showSpeedMenu();
    void showAudioTrackMenu();
    void showTileMenu(int index, const QPoint& globalPosition);
    void handleKey(int key, Qt::KeyboardModifiers modifiers);
    bool takeTileMouse(int index, QEvent* event);
    int tileOfRenderer(const QObject* watched) const;

    SoundOutputFactory backendFactory;
    std::vector<std::unique_ptr<Tile>> tiles;
    QGridLayout* grid = nullptr;
    QComboBox* countCombo = nullptr;
    QCheckBox* seekTogetherBox = nullptr;
    QLabel* hintLabel = nullptr;
    ControlBar* bar = nullptr;
    int selected = 0;
    int maximised = -1;
    bool seekTogether = false;
    float volume = 0.8f;
    bool muted = false;
    double speed = 1.0;
    bool syncingCombo = false;
    QTimer firstPictureWait;  // while it runs, playAll waits
    QElapsedTimer waitingSince;
};

}  // namespace CorvelaneVideo
