// The one player window of a process. Everything here runs on the GUI thread. The window owns
// its widgets, the library service and the panels as Qt children, and the playback controller
// and the play history through unique pointers, so the controller (and its threads) goes
// before any Qt child. Background jobs share only the stop flag with it. The operations and the
// state that main and the tests reach are public; the helpers that build, connect and feed the
// window are private.
//   MainWindow.cpp              construction and its build and connect helpers, settings, show,
//                               resize, move, close, destruction; elapsedMs, dataFolder
//   MainWindow_Pages.cpp        pages, top bar, messages, track lists, the decoder hint;
//                               setPanelButtonOpen
//   MainWindow_Opening.cpp      opening files, playlists and playlist files, drops, the hand-off
//                               receiver, the previous and next files, auto-next
//   MainWindow_Actions.cpp      the player's actions, volume and mute, the entry points of the
//                               panels and the inspector
//   MainWindow_Keys.cpp         the application's event filter: keys and clicks
//   MainWindow_FullScreen.cpp   full screen, the overlay controls and messages over the picture,
//                               the idle check, the hover preview
//   MainWindow_Menus.cpp        the speed, subtitle, format, audio-track and settings menus, the
//                               settings they set, the restart
//   MainWindow_VideoMenu.cpp    the video menu on the picture, its chapters and playlist entries
//   MainWindow_Reports.cpp      About, the update check, the problem report's entry
//   MainWindow_Snapshots.cpp    the snapshot and contact-sheet jobs
//   MainWindow_Tools.cpp        the analyzer's playback figures and the tool windows
//   MainWindow_FileActions.cpp  deleting, copying the path, showing in the folder;
//                               isFixedLocalDrive
#pragma once

#include "library/pages/Sidebar.h"
#include "playback/controller/PlaybackController.h"
#include "playback/settings/SoundSettings.h"
#include "reports/UpdateCheck.h"
#include "render/settings/ImageSettings.h"
#include "render/settings/SubtitleAppearance.h"
#include "sound/output/IAudioBackend.h"
#include "tools/analysis/AnalysisReport.h"

#include <QByteArray>
#include <QEvent>
#include <QMainWindow>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QSet>
#include <QTimer>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QFrame;
class QKeyEvent;
class QMouseEvent;
class QHBoxLayout;
class QLabel;
class QMenu;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;

namespace CorvelaneVideo {

class AnalyzerDialog;
struct AspectRatioRow;
struct Neighbours;
struct PictureModeRow;
class ControlBar;
class ConvertDialog;
class ImagePanel;
class Inspector;
class LibraryService;
class LibraryView;
class MultiViewWindow;
class PlayHistory;
struct PlaylistImport;
class PreviewPopup;
class SoundPanel;
class SourceDetails;
class SubtitlePanel;
class TimelinePreviews;
class TrimDialog;
class VideoRenderer;
class WelcomeView;

class MainWindow : public QMainWindow {
    Q_OBJECT

public:
    explicit MainWindow(std::unique_ptr<Corvelane::IAudioBackend> output = nullptr, QWidget* parent = nullptr);
    ~MainWindow() override;

    // Pages, top bar and messages (MainWindow_Pages.cpp).
    void showPage(Sidebar::Page page);
    void showLibrary(bool library);
    void showInitialPage();
    void updateChrome();
    void updateTopBar();
    void setTopBarCompact(const QList<QWidget*>& widgets, bool compact);
    int topBarNeededWidth();
    bool isNarrowLayout() const;
    QPushButton* makeNavButton(const QString& text, bool checkable);
    void showError(const QString& message);
    void showMessage(const QString& text, int ms);
    void refreshTrackLists();
    void updateDecoderHint();

    // Opening and moving between files (MainWindow_Opening.cpp).
    bool openFile(const QString& path);
    void openFileDialog();
    bool importPlaylistFile(const QString& path);
    bool playPlaylist(qint64 playlistId, int index);
    std::wstring neighbourFile(int direction);
    void playNeighbour(int direction);
    void updateNeighbours();
    void startAutoNext();
    void autoNextTick();
    void cancelAutoNext();

    // Player actions and entry points that the panels, menus and tools fill in
    // (MainWindow_Actions.cpp).
    void setVolume(float gain);
    void runAction(int action);
    void shiftSoundDelay(double delta);
    void shiftSubtitleDelay(double delta);
    void stepSpeed(int direction);
    bool stepChapter(int direction);
    void cycleAudioTrack();
    void cycleScale();
    void setAlwaysOnTop(bool on);
    void applyAlwaysOnTopLater();
    void setDetailsVisible(bool visible);
    void toggleHardwareDecoding();
    void toggleSoundPanel();
    void togglePicturePanel();
    void toggleSubtitlePanel();
    void closeInspector();
    void setSoundSettings(const SoundSettings& settings);
    void setImageSettings(const ImageSettings& settings);
    void setSubtitleAppearance(const SubtitleAppearance& appearance);
    void syncSoundSettings();

    // Full screen with the overlay controls, and the hover preview (MainWindow_FullScreen.cpp).
    void setFullScreen(bool on);
    void updateOverlay(bool force);
    bool forwardOverlayMouse(QEvent::Type type, QMouseEvent* event);
    void showPreviewAt(double seconds, const QPoint& onBar, const QPoint& onScreen);
    void hidePreview();
    void updatePreviewPopup();

    // The menus and the settings they set (MainWindow_Menus.cpp, MainWindow_VideoMenu.cpp).
    void showSettingsMenu();
    void showAudioTrackMenu();
    void showSubtitleMenu();
    void showSpeedMenu();
    void showFormatMenu();
    void setAspectRatio(const AspectRatioRow& row);
    void setSeekStep(int seconds);
    void setSubtitleLanguage(const QString& code);
    void setInterfaceLanguage(const QString& code);
    void openSubtitleFile();
    void showVideoMenu(const QPoint& globalPoint);
    void addPlaylistMenu(QMenu& menu);
    void addToPlaylist(std::int64_t id, const std::string& path);
    void newPlaylistWithCurrent(const std::string& path);
    // Unpublishes the window and lets go of the single-instance lock, so a new process started
    // now runs as the one player instead of handing its start back to this one.
    void stepAsideForRestart();
    // Set by main: releases the single-instance lock it took at start.
    std::function<void()> releaseInstanceLock;

    // About, the update check and the report entry (MainWindow_Reports.cpp).
    void offerReport(const QString& reason);
    void showAbout();
    void checkForUpdates(bool silent);
    // Reached by name from the crash prompt, which lives below the window.
    Q_INVOKABLE void openReportDialog(const QString& reason, const QString& crashTextPath);
    static void runUpdateCheck(QPointer<MainWindow> guard, const std::string& version, const std::string& address, bool silent);
    void showUpdateResult(const UpdateCheckResult& result, const std::string& ownVersion, bool silent);
    QString diagnosticsText();

    // The snapshot and contact-sheet jobs (MainWindow_Snapshots.cpp): names chosen and reserved
    // here, the work on a detached thread that holds only copies, the results back through the
    // window's guard.
    void makeSnapshot();
    static void runSnapshot(QPointer<MainWindow> window, std::shared_ptr<const VideoFrame> picture, QString path);
    void makeContactSheet(int columns, int rows);
    static void runContactSheet(QPointer<MainWindow> window, std::shared_ptr<std::atomic<bool>> stop,
                                std::wstring video, QString path, int columns, int rows);
    void contactSheetDone(bool made, bool written, const QString& path);
    // Files that running jobs will write: taken for the next name, though not on disk yet.
    QSet<QString> reservedPictureNames;

    // The analyzer's playback figures and the tool windows (MainWindow_Tools.cpp); the file
    // actions (MainWindow_FileActions.cpp).
    PlaybackStats currentPlaybackStats();
    void showAnalyzer();
    void showConverter();
    void showTrim();
    void showMultiView();
    void copyFilePath();
    void showInFolder();
    void deleteFromDisk(const QString& path);

    // The text of the last platform tool tip at the mouse pointer, readable for tests.
    QString lastToolTip;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool nativeEvent(const QByteArray& eventType, void* message, qintptr* result) override;

public:
    bool updateCheckRunning = false;
    VideoRenderer* renderer = nullptr;
    WelcomeView* startPage = nullptr;
    QStackedWidget* pages = nullptr;
    QFrame* playerPage = nullptr;
    QFrame* viewFrame = nullptr;
    QLabel* banner = nullptr;
    QWidget* offerBar = nullptr;
    QLabel* offerText = nullptr;
    QString offerReason;
    double pendingRepeatStart = -1.0;
    std::int32_t offerCount = 0;
    QFrame* topBar = nullptr;
    QVBoxLayout* mainColumnLayout = nullptr;
    ControlBar* controlBar = nullptr;
    QWidget* mainColumn = nullptr;
    QWidget* detailsColumn = nullptr;
    SourceDetails* sourceDetails = nullptr;
    bool detailsVisible = false;
    QString decoderHint;
    QTimer autoNextTimer;
    QTimer messageTimer;
    std::wstring autoNextPath;
    std::int32_t autoNextRemaining = 0;
    bool autoNext = true;
    bool tvMode = false;
    bool alwaysOnTop = false;
    std::vector<std::string> playQueue;
    std::int64_t playQueuePlaylist = 0;
    // Counts the neighbour walks asked for; a walk's answer is taken only while it is the last.
    int neighbourRequests = 0;
    std::int32_t seekStep = 5;
    QTimer overlayTimer;
    TimelinePreviews* timelinePreviews = nullptr;
    PreviewPopup* previewPopup = nullptr;
    bool previewHovering = false;
    double previewSeconds = 0.0;
    QPoint previewOnBar;
    QPoint previewOnScreen;
    QRect overlayBarRect;
    QRect overlayPictureRect;
    bool overlayShown = false;
    QWidget* overlayPressed = nullptr;
    QByteArray overlayPixels;
    QRect messageOverlayRect;   // the banner and offer bar over the picture, renderer coordinates
    QRect offerOverlayRect;     // the offer bar's part of it
    QByteArray messageOverlayPixels;
    LibraryService* library = nullptr;
    LibraryView* libraryView = nullptr;
    std::unique_ptr<PlayHistory> playHistory;
    bool opening = false;
    std::wstring currentPath;
    QPushButton* libraryButton = nullptr;
    Sidebar* sidebar = nullptr;
    QPushButton* brandButton = nullptr;
    QPushButton* openButton = nullptr;
    QPushButton* navButton = nullptr;
    bool navOpen = false;
    QPushButton* soundButton = nullptr;
    QPushButton* pictureButton = nullptr;
    QPushButton* settingsButton = nullptr;
    QPushButton* backButton = nullptr;
    Inspector* inspector = nullptr;
    QHBoxLayout* pageRow = nullptr;
    SoundPanel* soundPanel = nullptr;
    ImagePanel* imagePanel = nullptr;
    SubtitlePanel* subtitlePanel = nullptr;
    AnalyzerDialog* analyzerDialog = nullptr;
    QPointer<TrimDialog> trimDialog;
    QPointer<MultiViewWindow> multiView;
    ConvertDialog* convertDialog = nullptr;
    std::shared_ptr<std::atomic<bool>> cancelFlag = std::make_shared<std::atomic<bool>>(false);
    bool contactSheetRunning = false;
    std::unique_ptr<PlaybackController> controller;
    bool fullScreen = false;
    bool wasMaximized = false;
    float volume = 0.8f;
    bool muted = false;
    std::int64_t idleTimeout = 2500;
    std::int64_t lastActivity = 0;
    QTimer idleTimer;
    QTimer clickTimer;

    // Set once closeEvent begins: a hand-off that arrives now is refused, so its sender opens
    // the file in a window of its own instead of losing it.
    bool closing = false;

private:
    // Construction (MainWindow.cpp).
    void buildTopBar();
    void buildBanners();
    void buildPages();
    void connectController();
    void connectControlBar();
    void connectLibraryPages();
    void readFirstSettings();
    void makePanels();
    void readSecondSettings();
    void setupTimers();
    void brandClicked();

    // Pages and messages (MainWindow_Pages.cpp).
    // The error as given, for a text already in the interface language whose words must not be
    // taken for a message of the layers below.
    void showErrorText(const QString& text);
    // A change of the library the user asked for was refused.
    void reportLibraryChangeFailed();

    // Opening (MainWindow_Opening.cpp).
    void takeHandOff(const QString& path);
    // What an import asked for by importPlaylistFile came to.
    void playImported(const QString& fileName, PlaylistImport& imported);
    // Plays PATHS as the queue of the playlist from its entry FIRST (-1: none on disk).
    bool playFromQueue(qint64 playlistId, std::vector<std::string> paths, int first);
    // The window as it is with nothing open: after an open that tore the old file down.
    void showNoFile();
    // A play request from a page; a repeat of the same path within the double-click interval
    // is the second half of one double click and is dropped.
    bool takePlayRequest(const QString& path);
    QString lastPlayRequest;
    std::int64_t lastPlayRequestMs = -1;
    Neighbours neighbourFiles();
    void showAutoNextCount();

    // Actions (MainWindow_Actions.cpp).
    void setMuted(bool on);
    void togglePlay();
    void stepRepeat();
    void cycleSubtitleTrack();
    void showInspectorTab(int tab);
    // The platform tool tip at the mouse pointer.
    void showToolTip(const QString& text);

    // The event filter's halves (MainWindow_Keys.cpp); full screen's messages over the picture
    // and its idle check (MainWindow_FullScreen.cpp).
    bool filterMouse(QObject* watched, QMouseEvent* event);
    bool filterKey(QKeyEvent* event);
    // In full screen the banner and the offer bar are drawn over the top of the picture, shown
    // or not with the controls, and handed to the renderer when they changed (always with FORCE).
    void updateMessageOverlay(bool force);
    void idleCheck();

    // The menus' building blocks (MainWindow_Menus.cpp, MainWindow_VideoMenu.cpp).
    QPoint menuAnchor(QWidget* button);
    void runMenuAbove(QMenu& menu, QWidget* button, bool centred);
    void chooseSpeed(double speed);
    void addSpeedEntries(QMenu& menu);
    void addSettingsEntries(QMenu& menu, bool& languageChanged);
    void changePictureSettings(const std::function<void(ImageSettings&)>& change);
    void applyPictureScale(const PictureModeRow& row);
    void restartPlayer();
    void addChapterMenu(QMenu& menu);

    // The jobs' other GUI-thread ends (MainWindow_Snapshots.cpp).
    void snapshotDone(bool saved, const QString& path);
    void contactSheetProgress(int done, int total);

    // Closes the open file for a delete: the play state stored, every reader let go
    // (MainWindow_FileActions.cpp).
    void releaseOpenFile();

    // The window tests order the jobs' GUI-thread ends as no run can (tests/window).
    friend struct MainWindowTestAccess;
};

void setPanelButtonOpen(QWidget* button, bool open);
// Milliseconds since the first call, from one process-wide monotonic clock. Any thread.
std::int64_t elapsedMs();
// The data folder: CORVELANE_DATA_DIR when set (even when empty), else the per-user folder.
QString dataFolder();
// True when PATH is no network path and its drive is a fixed local one (one with a Recycle Bin).
bool isFixedLocalDrive(const std::u16string& path);

}  // namespace CorvelaneVideo
