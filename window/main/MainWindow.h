// The one player window of a process. Everything here runs on the GUI thread. The window owns
// its widgets, the library service and the panels as Qt children, and the playback controller
// and the play history through unique pointers, so the controller (and its threads) goes
// before any Qt child. Background jobs share only the stop flag with it.
//
// Files: MainWindow.cpp (construction, settings, show, resize, close, destruction),
// MainWindow_Pages.cpp (pages, top bar, messages, track lists), MainWindow_Opening.cpp
// (opening files, drops, the hand-off receiver), MainWindow_Actions.cpp (the player's actions
// and the entry points of the panels, menus and tools), MainWindow_Snapshots.cpp (the snapshot
// and contact-sheet jobs).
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

    // Opening files.
    bool openFile(const QString& path);
    void openFileDialog();

    // Pages, top bar and messages.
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
    // The error as given, for a text already in the interface language whose words must not be
    // taken for a message of the layers below.
    void showErrorText(const QString& text);
    void showMessage(const QString& text, int ms);
    // A change of the library the user asked for was refused.
    void reportLibraryChangeFailed();
    void refreshTrackLists();
    void updateDecoderHint();

    // Player actions and entry points that the panels, menus and tools fill in.
    void setVolume(float gain);
    void togglePlay();
    void toggleSoundPanel();
    void togglePicturePanel();
    void showSettingsMenu();
    void setFullScreen(bool on);
    void setSoundSettings(const SoundSettings& settings);
    void setImageSettings(const ImageSettings& settings);
    void setSubtitleAppearance(const SubtitleAppearance& appearance);
    void cancelAutoNext();
    void startAutoNext();
    // Reached by name from the crash prompt, which lives below the window.
    Q_INVOKABLE void openReportDialog(const QString& reason, const QString& crashTextPath);
    void showMultiView();
    void showAudioTrackMenu();
    void showSubtitleMenu();
    void showSpeedMenu();
    void showFormatMenu();
    void playNeighbour(int direction);
    bool playPlaylist(qint64 playlistId, int index);
    void showPreviewAt(double seconds, const QPoint& onBar, const QPoint& onScreen);
    void hidePreview();
    void updatePreviewPopup();
    void syncSoundSettings();
    void offerReport(const QString& reason);
    void showAbout();
    void checkForUpdates(bool silent);
    void showAnalyzer();
    // The analyzer's playback figures and the tool windows (MainWindow_Tools.cpp); the file
    // actions (MainWindow_FileActions.cpp).
    PlaybackStats currentPlaybackStats();
    void copyFilePath();
    void showInFolder();
    void makeContactSheet(int columns, int rows);
    void showTrim();
    void showConverter();
    void deleteFromDisk(const QString& path);
    // Closes the open file for a delete: the play state stored, every reader let go.
    void releaseOpenFile();

    // ---- Opening and moving between files, the key table and actions, full screen ----
    // In MainWindow_Opening.cpp, MainWindow_Actions.cpp, MainWindow_Keys.cpp (the application's
    // event filter) and MainWindow_FullScreen.cpp (the overlay controls, the messages over the
    // picture and the hover preview).
    bool importPlaylistFile(const QString& path);
    std::wstring neighbourFile(int direction);
    Neighbours neighbourFiles();
    void updateNeighbours();
    void autoNextTick();
    void showAutoNextCount();
    // The window as it is with nothing open: after an open that tore the old file down.
    void showNoFile();
    // A play request from a page; a repeat of the same path within the double-click interval
    // is the second half of one double click and is dropped.
    bool takePlayRequest(const QString& path);
    void runAction(int action);
    void shiftSoundDelay(double delta);
    void shiftSubtitleDelay(double delta);
    void stepSpeed(int direction);
    bool stepChapter(int direction);
    void stepRepeat();
    void cycleAudioTrack();
    void cycleSubtitleTrack();
    void cycleScale();
    void setAlwaysOnTop(bool on);
    void applyAlwaysOnTopLater();
    void setDetailsVisible(bool visible);
    void toggleHardwareDecoding();
    void toggleSubtitlePanel();
    void closeInspector();
    void showInspectorTab(int tab);
    void updateOverlay(bool force);
    // In full screen the banner and the offer bar are drawn over the top of the picture, shown
    // or not with the controls, and handed to the renderer when they changed (always with FORCE).
    void updateMessageOverlay(bool force);
    bool forwardOverlayMouse(QEvent::Type type, QMouseEvent* event);
    void idleCheck();
    bool filterMouse(QObject* watched, QMouseEvent* event);
    bool filterKey(QKeyEvent* event);
    // The snapshot and contact-sheet jobs (MainWindow_Snapshots.cpp): names chosen and reserved
    // here, the work on a detached thread that holds only copies, the results back through the
    // window's guard.
    void makeSnapshot();
    static void runSnapshot(QPointer<MainWindow> window, std::shared_ptr<const VideoFrame> picture, QString path);
    void snapshotDone(bool saved, const QString& path);
    static void runContactSheet(QPointer<MainWindow> window, std::shared_ptr<std::atomic<bool>> stop,
                                std::wstring video, QString path, int columns, int rows);
    void contactSheetProgress(int done, int total);
    void contactSheetDone(bool made, bool written, const QString& path);
    // Files that running jobs will write: taken for the next name, though not on disk yet.
    QSet<QString> reservedPictureNames;
    // The platform tool tip at the mouse pointer; the text stays readable for tests.
    void showToolTip(const QString& text);
    QString lastToolTip;
    QString lastPlayRequest;
    std::int64_t lastPlayRequestMs = -1;
    // ---- end of opening, keys and full screen ----
    // --- Menus, About, the update check and the report entry (MainWindow_Menus.cpp,
    // MainWindow_VideoMenu.cpp, MainWindow_Reports.cpp) ---
    QString diagnosticsText();
    static void runUpdateCheck(QPointer<MainWindow> guard, const std::string& version, const std::string& address, bool silent);
    void showUpdateResult(const UpdateCheckResult& result, const std::string& ownVersion, bool silent);
    QPoint menuAnchor(QWidget* button);
    void runMenuAbove(QMenu& menu, QWidget* button, bool centred);
    void chooseSpeed(double speed);
    void addSpeedEntries(QMenu& menu);
    void addSettingsEntries(QMenu& menu, bool& languageChanged);
    void changePictureSettings(const std::function<void(ImageSettings&)>& change);
    void applyPictureScale(const PictureModeRow& row);
    void setAspectRatio(const AspectRatioRow& row);
    void setSeekStep(int seconds);
    void setSubtitleLanguage(const QString& code);
    void setInterfaceLanguage(const QString& code);
    void openSubtitleFile();
    void restartPlayer();
    // Unpublishes the window and lets go of the single-instance lock, so a new process started
    // now runs as the one player instead of handing its start back to this one.
    void stepAsideForRestart();
    // Set by main: releases the single-instance lock it took at start.
    std::function<void()> releaseInstanceLock;
    void showVideoMenu(const QPoint& globalPoint);
    void addChapterMenu(QMenu& menu);
    void addPlaylistMenu(QMenu& menu);
    void addToPlaylist(std::int64_t id, const std::string& path);
    void newPlaylistWithCurrent(const std::string& path);
    // --- end of menus and reports ---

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
    void takeHandOff(const QString& path);
    void setMuted(bool on);
};

void setPanelButtonOpen(QWidget* button, bool open);
// Milliseconds since the first call, from one process-wide monotonic clock. Any thread.
std::int64_t elapsedMs();
// The data folder: CORVELANE_DATA_DIR when set (even when empty), else the per-user folder.
QString dataFolder();
// True when PATH is no network path and its drive is a fixed local one (one with a Recycle Bin).
bool isFixedLocalDrive(const std::u16string& path);

}  // namespace CorvelaneVideo
