/*
 * Assembles the player window and routes signals between its parts: the sidebar, library pages and
 * control bar send requests, the PlaybackController carries out playback and reports back to the
 * bar and the play history. The constructor's order matters, because the controller needs the
 * renderer from buildPages(), the connect steps need the objects they join, and saved settings are
 * written into the controller and the panels. Closing stores settings and withdraws the window's
 * hand-off mark; the destructor stops playback before the widgets go. The fullScreen flag decides
 * whether geometry is saved and which bars the destructor deletes itself.
 */
#include "window/main/MainWindow.h"

#include "i18n/Translate.h"
#include "library/database/LibraryMessages.h"
#include "library/history/PlayHistory.h"
#include "library/pages/LibraryView.h"
#include "library/pages/WelcomeView.h"
#include "library/service/LibraryService.h"
#include "platform/trace/StartupTrace.h"
#include "platform/window/WinWindow.h"
#include "render/widget/VideoRenderer.h"
#include "tools/dialogs/MultiViewWindow.h"
#include "tools/dialogs/TrimDialog.h"
#include "ui/controls/ControlBar.h"
#include "ui/controls/PreviewPopup.h"
#include "ui/controls/TimelinePreviews.h"
#include "window/details/SourceDetails.h"
#include "window/inspector/ImagePanel.h"
#include "window/inspector/Inspector.h"
#include "window/inspector/SoundPanel.h"
#include "window/inspector/SubtitlePanel.h"
#include "window/main/WindowSettings.h"
#include "ui/theme/WidgetFactories.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QElapsedTimer>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSettings>
#include <QShortcut>
#include <QStackedWidget>
#include <QStandardPaths>
#include <QVBoxLayout>

#include <algorithm>

namespace CorvelaneVideo {

namespace {

// Name of the native window property that marks this window as ready for a hand-off: set when it
// is shown, removed when it closes.
constexpr char16_t kMainWindowProperty[] = u"CorvelaneVideo.MainWindow";

// The fixed size policy and a minimum width measured from the text plus 36 pixels keep the label
// readable when the message beside it is long.
QPushButton* offerButton(const QString& text, QWidget* parent)
{
    auto* button = new QPushButton(text, parent);
    button->setProperty("kind", QStringLiteral("ghost"));
    button->setCursor(Qt::PointingHandCursor);
    button->setMinimumWidth(button->fontMetrics().horizontalAdvance(text) + 36);
    button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    return button;
}

// Colours are in the Windows COLORREF order, blue first: 0x14110F is red 0x0F, green 0x11 and blue
// 0x14. Results are ignored, so a system that lacks one of the attributes just keeps its own look
// for it.
void setTitleColours(QWidget* window)
{
    const auto handle = reinterpret_cast<win::HWND>(window->winId());
    const struct {
        win::DWORD attribute;
        win::DWORD value;
    } colours[] = {{win::DWMWA_USE_IMMERSIVE_DARK_MODE, 1},
                   {win::DWMWA_CAPTION_COLOR, 0x14110F},
                   {win::DWMWA_BORDER_COLOR, 0x20262A},
                   {win::DWMWA_TEXT_COLOR, 0xDFE9EF}};
    for (const auto& colour : colours)
        win::DwmSetWindowAttribute(handle, colour.attribute, &colour.value, sizeof colour.value);
}

}  // namespace

// Milliseconds since the first call, which starts the clock. The clock is monotonic, so
// differences hold even when the system time is changed.
std::int64_t elapsedMs()
{
    static const QElapsedTimer clock = [] {
        QElapsedTimer timer;
        timer.start();
        return timer;
    }();
    return clock.elapsed();
}

// CORVELANE_DATA_DIR, when set, replaces the user's local application data folder, for the library
// as well as the seek log.
QString dataFolder()
{
    return qEnvironmentVariable("CORVELANE_DATA_DIR",
                                QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation));
}

// Takes ownership of the audio output; null selects the default backend.
MainWindow::MainWindow(std::unique_ptr<Corvelane::IAudioBackend> output, QWidget* parent) : QMainWindow(parent)
{
    setWindowTitle(translateUi(QStringLiteral("Corvelane Video %1")).arg(QCoreApplication::applicationVersion()));
    setAcceptDrops(true);
    resize(1180, 720);
    setMinimumSize(640, 400);

    auto* central = new QWidget(this);
    auto* columns = new QHBoxLayout(central);
    columns->setContentsMargins(0, 0, 0, 0);
    columns->setSpacing(0);
    sidebar = new Sidebar(central);
    mainColumn = new QWidget(central);
    mainColumnLayout = new QVBoxLayout(mainColumn);
    mainColumnLayout->setContentsMargins(0, 0, 0, 0);
    mainColumnLayout->setSpacing(0);
    detailsColumn = new QWidget(central);
    auto* detailsLayout = new QVBoxLayout(detailsColumn);
    detailsLayout->setContentsMargins(0, 52, 12, 12);
    sourceDetails = new SourceDetails(detailsColumn);
    detailsLayout->addWidget(sourceDetails);
    detailsLayout->addStretch(1);
    detailsColumn->hide();
    columns->addWidget(sidebar, 0);
    columns->addWidget(mainColumn, 1);
    columns->addWidget(detailsColumn, 0);

    // Each of these steps appends to mainColumnLayout, so the call order is the order on screen:
    // top bar, error banner, offer bar, pages, and last the control bar.
    buildTopBar();
    buildBanners();
    buildPages();

    controlBar = new ControlBar(mainColumn);
    timelinePreviews = new TimelinePreviews(this);
    previewPopup = new PreviewPopup(this);
    mainColumnLayout->addWidget(controlBar);
    setCentralWidget(central);
    updateChrome();

    if (!output)
        output = Corvelane::createDefaultAudioBackend();
    // The controller is given the renderer, so buildPages() must have run; the connect and
    // settings steps below in turn use the controller.
    controller = std::make_unique<PlaybackController>(std::move(output), renderer, this);

    const QString folder = dataFolder();
    QDir().mkpath(folder);
    controller->seekLogPath = (folder + QStringLiteral("/seek.log")).toStdWString();

    connectController();
    connectLibraryPages();
    connectControlBar();
    overlayTimer.setInterval(100);
    auto* openShortcut = new QShortcut(QKeySequence::Open, this);
    connect(openShortcut, &QShortcut::activated, this, &MainWindow::openFileDialog);

    readFirstSettings();
    makePanels();
    setVolume(volume);
    controlBar->setMuted(false);
    setupTimers();
    readSecondSettings();
    platform::trace::markStartStep(platform::trace::StartStep::SettingsRead);
    if (alwaysOnTop)
        applyAlwaysOnTopLater();

    // The setting is read when the timer fires, so switching updates off in the first 1.5 seconds
    // still counts. With the window as context, the call is dropped if the window is gone by then.
    QTimer::singleShot(1500, this, [this] {
        if (QSettings().value(settingKeys::kAutomaticUpdates, true).toBool())
            checkForUpdates(true);
    });
    // On the application object the filter sees the events of its widgets, whichever of them has
    // the focus; the destructor has to take it off again.
    qApp->installEventFilter(this);
    lastActivity = elapsedMs();
}

void MainWindow::buildTopBar()
{
    topBar = new QFrame(mainColumn);
    topBar->setObjectName(QStringLiteral("topBar"));
    topBar->setFixedHeight(52);
    auto* row = new QHBoxLayout(topBar);
    row->setContentsMargins(24, 0, 16, 0);
    row->setSpacing(6);

    navButton = makeNavButton(translateUi(QStringLiteral("☰")), false);
    navButton->setToolTip(translateUi(QStringLiteral("Navigation")));
    navButton->hide();
    brandButton = new QPushButton(translateUi(QStringLiteral("CORVELANE  VIDEO")), topBar);
    brandButton->setObjectName(QStringLiteral("brandButton"));
    brandButton->setFlat(true);
    brandButton->setCursor(Qt::PointingHandCursor);
    brandButton->setFocusPolicy(Qt::NoFocus);
    libraryButton = makeNavButton(translateUi(QStringLiteral("Library")), true);
    soundButton = makeNavButton(translateUi(QStringLiteral("Audio")), false);
    pictureButton = makeNavButton(translateUi(QStringLiteral("Video")), false);
    settingsButton = makeNavButton(translateUi(QStringLiteral("Settings")), false);
    backButton = new QPushButton(translateUi(QStringLiteral("Back to video")), topBar);
    backButton->setProperty("kind", QStringLiteral("ghost"));
    openButton = new QPushButton(translateUi(QStringLiteral("Open file")), topBar);
    openButton->setProperty("kind", QStringLiteral("primary"));
    for (QPushButton* button : {backButton, openButton}) {
        button->setCursor(Qt::PointingHandCursor);
        button->setFocusPolicy(Qt::NoFocus);
    }

    row->addWidget(navButton);
    row->addWidget(brandButton);
    row->addSpacing(28);
    row->addWidget(libraryButton);
    row->addSpacing(14);
    row->addWidget(soundButton);
    row->addWidget(pictureButton);
    row->addWidget(settingsButton);
    row->addStretch(1);
    row->addWidget(backButton);
    row->addSpacing(6);
    row->addWidget(openButton);
    topBar->installEventFilter(this);
    mainColumnLayout->addWidget(topBar);

    connect(navButton, &QPushButton::clicked, this, [this] {
        navOpen = !navOpen;
        updateChrome();
    });
    connect(brandButton, &QPushButton::clicked, this, &MainWindow::brandClicked);
    // A page the window picks itself takes two calls, setPage() on the sidebar and showPage()
    // here; brandClicked() and the start page's "see all" do the same. A request from the sidebar
    // arrives through pageRequested instead.
    connect(libraryButton, &QPushButton::clicked, this, [this] {
        sidebar->setPage(Sidebar::Library);
        showPage(Sidebar::Library);
    });
    connect(soundButton, &QPushButton::clicked, this, &MainWindow::toggleSoundPanel);
    connect(pictureButton, &QPushButton::clicked, this, &MainWindow::togglePicturePanel);
    connect(settingsButton, &QPushButton::clicked, this, &MainWindow::showSettingsMenu);
    connect(backButton, &QPushButton::clicked, this, [this] { showLibrary(false); });
    connect(openButton, &QPushButton::clicked, this, &MainWindow::openFileDialog);
}

void MainWindow::buildBanners()
{
    banner = new QLabel(mainColumn);
    banner->setObjectName(QStringLiteral("errorBanner"));
    // Plain text, because a label left to itself would read a message with tags in it as markup.
    banner->setTextFormat(Qt::PlainText);
    banner->setWordWrap(true);
    banner->hide();
    mainColumnLayout->addWidget(banner);

    offerBar = new QWidget(mainColumn);
    offerBar->setObjectName(QStringLiteral("offerBar"));
    offerBar->setAttribute(Qt::WA_StyledBackground);
    offerBar->setStyleSheet(QStringLiteral("QWidget#offerBar { background:#1d1b19; border-bottom:1px solid #4a392a; } "
                                           "QLabel#offerText { color:#d6a46d; background:transparent; }"));
    auto* row = new QHBoxLayout(offerBar);
    row->setContentsMargins(14, 6, 14, 6);
    row->setSpacing(10);
    offerText = new QLabel(offerBar);
    offerText->setObjectName(QStringLiteral("offerText"));
    offerText->setTextFormat(Qt::PlainText);
    offerText->setWordWrap(true);
    // The Ignored policy keeps a long text from setting the bar's minimum width; the stretch gives
    // the label what the buttons leave, and it wraps inside that.
    offerText->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    row->addWidget(offerText, 1);
    QPushButton* send = offerButton(translateUi(QStringLiteral("Send a report…")), offerBar);
    QPushButton* never = offerButton(translateUi(QStringLiteral("Don't ask again")), offerBar);
    QPushButton* notNow = offerButton(translateUi(QStringLiteral("Not now")), offerBar);
    row->addWidget(send);
    row->addWidget(never);
    row->addWidget(notNow);
    offerBar->hide();
    mainColumnLayout->addWidget(offerBar);

    connect(send, &QPushButton::clicked, this, [this] {
        offerBar->hide();
        openReportDialog(offerReason, QString());
    });
    connect(never, &QPushButton::clicked, this, [this] {
        QSettings().setValue(settingKeys::kReportOffers, false);
        offerBar->hide();
    });
    // Stores nothing, unlike the button before it, so a later problem can bring the offer back.
    connect(notNow, &QPushButton::clicked, offerBar, &QWidget::hide);
}

void MainWindow::buildPages()
{
    pages = new QStackedWidget(mainColumn);
    startPage = new WelcomeView(pages);
    // Made without a parent; adding it to frameLayout below puts it under viewFrame, which then
    // owns it.
    renderer = new VideoRenderer();
    renderer->setMouseTracking(true);
    playerPage = new QFrame(pages);
    playerPage->setObjectName(QStringLiteral("playPage"));
    auto* playLayout = new QVBoxLayout(playerPage);
    playLayout->setContentsMargins(14, 10, 14, 10);
    viewFrame = new QFrame(playerPage);
    viewFrame->setObjectName(QStringLiteral("viewFrame"));
    auto* frameLayout = new QVBoxLayout(viewFrame);
    frameLayout->setContentsMargins(0, 0, 0, 0);
    frameLayout->addWidget(renderer);
    playLayout->addWidget(viewFrame);

    library = new LibraryService(this);
    // Said where the user looks, not only logged: the pages would show a broken or protected
    // library as an empty one.
    QString error;
    // A failed open does not end the construction: the history and both views are still built on
    // the service, so they have to cope with a library that did not open.
    if (!library->open(dataFolder(), error)) {
        qWarning("Library: %s", qUtf8Printable(error));
        showError(error);
    } else if (library->isReadOnly()) {
        showError(QString::fromUtf8(kLibraryReadOnlyText));
    }
    playHistory = std::make_unique<PlayHistory>(library->database());
    libraryView = new LibraryView(library, pages);
    startPage->setService(library);

    pages->addWidget(startPage);
    pages->addWidget(playerPage);
    pages->addWidget(libraryView);
    // The row starts with the pages; makePanels() later adds the inspector to their right.
    pageRow = new QHBoxLayout;
    pageRow->setContentsMargins(0, 0, 0, 0);
    pageRow->setSpacing(0);
    pageRow->addWidget(pages, 1);
    mainColumnLayout->addLayout(pageRow, 1);
    libraryView->setFilterButtonsVisible(false);
    sidebar->setVersion(QCoreApplication::applicationVersion());
    libraryView->setBackButtonVisible(false);
    // Connected after the pages are added: the first addWidget() already changes the current page,
    // and at that point the control bar does not exist yet. The player page is left out of the
    // fade.
    connect(pages, &QStackedWidget::currentChanged, this, [this](int index) {
        updateChrome();
        QWidget* page = pages->widget(index);
        if (page == libraryView || page == startPage)
            fadeIn(page, 170);
    });
}

void MainWindow::connectController()
{
    PlaybackController* c = controller.get();
    connect(c, &PlaybackController::stateChanged, this, [this](PlaybackController::State state) {
        controlBar->setPlaying(state == PlaybackController::Playing);
        // At the end the bar is put at the full duration, because the last position report can lie
        // short of it. The history is told of the end, while a pause just flushes it.
        if (state == PlaybackController::Ended) {
            controlBar->setPosition(controller->duration);
            playHistory->markFinished();
        } else if (state == PlaybackController::Paused) {
            playHistory->flush();
        }
    });
    // The position reports also serve as the history's pulse: it gets both the place in the film
    // and the monotonic time of the report.
    connect(c, &PlaybackController::positionChanged, this, [this](double seconds) {
        controlBar->setPosition(seconds);
        updateDecoderHint();
        playHistory->tick(seconds, elapsedMs());
    });
    connect(c, &PlaybackController::errorOccurred, this, &MainWindow::showError);
    connect(c, &PlaybackController::subtitlesChanged, this, [this] {
        refreshTrackLists();
        // Track changes made while a file opens are not saved, so the opening itself cannot
        // overwrite the choice stored earlier.
        if (!opening)
            playHistory->saveStreamChoice(controller->audioStream, controller->selectedSubtitleTrack);
    });
    connect(c, &PlaybackController::audioStreamChanged, this, [this](int) {
        if (!opening)
            playHistory->saveStreamChoice(controller->audioStream, controller->selectedSubtitleTrack);
    });
    // Three significant digits without trailing zeros: 1.0 shows "1×" and 1.25 shows "1.25×".
    connect(c, &PlaybackController::speedChanged, this, [this](double speed) {
        controlBar->setSpeedText(QString::number(speed, 'g', 3) + QStringLiteral("×"));
    });
    connect(c, &PlaybackController::soundSettingsRejected, this, &MainWindow::syncSoundSettings);
    connect(c, &PlaybackController::problemObserved, this, &MainWindow::offerReport);
    connect(c, &PlaybackController::soundFellBackToShared, this, [this] {
        showMessage(translateUi(QStringLiteral("The sound device is held by another program in exclusive mode: the "
                                               "sound plays through the Windows mixer.")),
                    9000);
    });
}

void MainWindow::connectControlBar()
{
    // A seek, like a stop, first cancels the automatic start of the next file; otherwise a
    // countdown begun at the end could carry on while the viewer watches again.
    connect(controlBar, &ControlBar::seekRequested, this, [this](double seconds) {
        cancelAutoNext();
        controller->seek(seconds);
    });
    connect(controlBar, &ControlBar::playPauseRequested, this, &MainWindow::togglePlay);
    connect(controlBar, &ControlBar::stopRequested, this, [this] {
        cancelAutoNext();
        controller->stop();
    });
    connect(controlBar, &ControlBar::volumeChanged, this, &MainWindow::setVolume);
    connect(controlBar, &ControlBar::muteToggled, this, [this] { setMuted(!muted); });
    connect(controlBar, &ControlBar::audioTracksRequested, this, &MainWindow::showAudioTrackMenu);
    connect(controlBar, &ControlBar::subtitlesRequested, this, &MainWindow::showSubtitleMenu);
    connect(controlBar, &ControlBar::speedRequested, this, &MainWindow::showSpeedMenu);
    connect(controlBar, &ControlBar::formatRequested, this, &MainWindow::showFormatMenu);
    connect(controlBar, &ControlBar::previousRequested, this, [this] { playNeighbour(-1); });
    connect(controlBar, &ControlBar::nextRequested, this, [this] { playNeighbour(+1); });
    // Delayed to the next pass of the event loop, so the bar has returned from its own click
    // handling before full screen takes it out of its parent.
    connect(controlBar, &ControlBar::fullscreenRequested, this, [this] {
        QTimer::singleShot(0, this, [this] { setFullScreen(!fullScreen); });
    });
    connect(controlBar, &ControlBar::previewHover, this, &MainWindow::showPreviewAt);
    connect(controlBar, &ControlBar::previewEnded, this, &MainWindow::hidePreview);
    connect(timelinePreviews, &TimelinePreviews::ready, this, &MainWindow::updatePreviewPopup);
}

void MainWindow::connectLibraryPages()
{
    connect(sidebar, &Sidebar::pageRequested, this, &MainWindow::showPage);
    connect(sidebar, &Sidebar::toolRequested, this, [this](Sidebar::Tool tool) {
        switch (tool) {
        case Sidebar::Analyzer: showAnalyzer(); break;
        case Sidebar::ContactSheet: makeContactSheet(4, 6); break;
        case Sidebar::TrimVideo: showTrim(); break;
        case Sidebar::Converter: showConverter(); break;
        // Audio extraction is the trim dialog in another mode. showTrim() may leave no dialog,
        // hence the check.
        case Sidebar::ExtractAudio:
            showTrim();
            if (trimDialog)
                trimDialog->setMode(static_cast<int>(TrimDialog::Mode::AudioOnly));
            break;
        case Sidebar::MultiView: showMultiView(); break;
        }
    });
    connect(sidebar, &Sidebar::aboutRequested, this, &MainWindow::showAbout);
    connect(sidebar, &Sidebar::pageChanged, this, [this] { updateChrome(); });
    connect(startPage, &WelcomeView::playRequested, this, [this](const QString& path) {
        if (takePlayRequest(path))
            openFile(path);
    });
    connect(startPage, &WelcomeView::seeAllRequested, this, [this](WelcomeView::Section section) {
        const Sidebar::Page page = section == WelcomeView::ContinueWatching ? Sidebar::Movies
                                   : section == WelcomeView::RecentlyAdded  ? Sidebar::Library
                                                                            : Sidebar::Favorites;
        sidebar->setPage(page);
        showPage(page);
    });
    // The library gives way to the video when the request was accepted and the file opened; after
    // a failure the user stays on the list.
    connect(libraryView, &LibraryView::playRequested, this, [this](const QString& path) {
        if (takePlayRequest(path) && openFile(path))
            showLibrary(false);
    });
    connect(libraryView, &LibraryView::playlistPlayRequested, this, [this](qlonglong id, int index) {
        if (playPlaylist(id, index))
            showLibrary(false);
    });
    connect(libraryView, &LibraryView::closeRequested, this, [this] { showLibrary(false); });
    connect(libraryView, &LibraryView::deleteFileRequested, this, &MainWindow::deleteFromDisk);
    connect(libraryView, &LibraryView::changeFailed, this, &MainWindow::reportLibraryChangeFailed);
}

// Reads what the controller needs before the panels are made. Where nothing is stored, hardware
// decoding is on and the preferred subtitle language is "eng".
void MainWindow::readFirstSettings()
{
    const QSettings settings;
    // With nothing saved this changes nothing, and the 1180 by 720 set in the constructor stays.
    restoreGeometry(settings.value(settingKeys::kGeometry).toByteArray());
    volume = readVolume(settings.value(settingKeys::kVolume));
    controller->setHardwareDecoding(settings.value(settingKeys::kHardware, true).toBool());
    controller->seekMode = readSeekMode(settings.value(settingKeys::kSeekMode));
    controller->preferredSubtitleLanguage =
        settings.value(settingKeys::kSubtitleLanguage, QStringLiteral("eng")).toString().toStdString();
}

// Each group of settings is parsed once and given to both the part that applies it and the panel
// that shows it, so the two start out equal.
void MainWindow::makePanels()
{
    const QSettings settings;
    soundPanel = new SoundPanel(this);
    const SoundSettings sound = parseSoundSettings(settings.value(settingKeys::kSound).toString().toStdString());
    controller->setSoundSettings(sound);
    soundPanel->setSettings(sound);
    imagePanel = new ImagePanel(this);
    const ImageSettings image = parseImageSettings(settings.value(settingKeys::kImage).toString().toStdString());
    renderer->setImageSettings(image);
    imagePanel->setSettings(image);
    subtitlePanel = new SubtitlePanel(this);
    const SubtitleAppearance look =
        parseSubtitleAppearance(settings.value(settingKeys::kSubtitleLook).toString().toStdString());
    renderer->setSubtitleAppearance(look);
    subtitlePanel->setAppearance(look);

    inspector = new Inspector(mainColumn);
    inspector->setPanels(imagePanel, soundPanel, subtitlePanel);
    inspector->hide();
    pageRow->addWidget(inspector);
    // Connected after the panels are filled, so loading the saved values does not come back as a
    // change by the user.
    connect(subtitlePanel, &SubtitlePanel::appearanceChanged, this, &MainWindow::setSubtitleAppearance);
    connect(imagePanel, &ImagePanel::settingsChanged, this, &MainWindow::setImageSettings);
    connect(soundPanel, &SoundPanel::settingsChanged, this, &MainWindow::setSoundSettings);
    connect(inspector, &Inspector::closeRequested, this, &MainWindow::closeInspector);
}

void MainWindow::setupTimers()
{
    idleTimer.setInterval(150);
    // togglePlay() runs 260 ms after a start of clickTimer, which leaves that long to stop it
    // again.
    clickTimer.setSingleShot(true);
    clickTimer.setInterval(260);
    messageTimer.setSingleShot(true);
    autoNextTimer.setInterval(1000);
    connect(&autoNextTimer, &QTimer::timeout, this, &MainWindow::autoNextTick);
    connect(&idleTimer, &QTimer::timeout, this, &MainWindow::idleCheck);
    connect(&overlayTimer, &QTimer::timeout, this, [this] {
        updateOverlay(false);
        updateMessageOverlay(false);
    });
    connect(&clickTimer, &QTimer::timeout, this, &MainWindow::togglePlay);
    // Hides the banner just when it holds a notice marked "info"; an error that has taken its
    // place meanwhile stays. An unset property reads as false.
    connect(&messageTimer, &QTimer::timeout, this, [this] {
        if (banner->property("info").toBool())
            banner->hide();
    });
    connect(controller.get(), &PlaybackController::finished, this, &MainWindow::startAutoNext);
}

void MainWindow::readSecondSettings()
{
    const QSettings settings;
    autoNext = settings.value(settingKeys::kAutoNext, true).toBool();
    tvMode = settings.value(settingKeys::kTvMode, false).toBool();
    libraryView->setLargeCards(tvMode);
    seekStep = readSeekStep(settings.value(settingKeys::kSeekStep));
    alwaysOnTop = settings.value(settingKeys::kAlwaysOnTop, false).toBool();
    // The view gets the stored value before the connection is made, so loading it is not written
    // straight back.
    libraryView->setAutoNext(autoNext);
    connect(libraryView, &LibraryView::autoNextToggled, this, [this](bool on) {
        autoNext = on;
        QSettings().setValue(settingKeys::kAutoNext, on);
    });
}

void MainWindow::brandClicked()
{
    if (controller && controller->hasVideo) {
        showLibrary(false);
        return;
    }
    sidebar->setPage(Sidebar::Home);
    showPage(Sidebar::Home);
}

// Runs at each show, because Qt can create a new native window for the same widget, and the
// property and title colours belong to the handle. Once closing is set, the mark must not return.
void MainWindow::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    if (closing)
        return;
    const auto handle = reinterpret_cast<win::HWND>(winId());
    // The property's presence is the message; 1 is just a value that is not null.
    win::SetPropW(handle, kMainWindowProperty, reinterpret_cast<win::HANDLE>(1));
    setTitleColours(this);
}

void MainWindow::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    // Takes 42 per cent of the window's width, kept between 380 and 500: 1180 gives 495, while the
    // minimum width 640 would give 268 and gets 380. The check covers a resize before
    // makePanels().
    if (inspector)
        inspector->setFixedWidth(std::clamp(width() * 42 / 100, 380, 500));
    updateChrome();
    if (fullScreen) {
        updateOverlay(true);
        updateMessageOverlay(true);
    }
}

// The control bar and banner have no parent in full screen, so they do not follow the window on
// their own; a move has to place them again.
void MainWindow::moveEvent(QMoveEvent* event)
{
    QMainWindow::moveEvent(event);
    if (fullScreen) {
        updateOverlay(true);
        updateMessageOverlay(true);
    }
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    // From here on the window takes no hand-off: a later start opens its own window.
    closing = true;
    // internalWinId() returns the handle without creating one, which winId() would do.
    win::RemovePropW(reinterpret_cast<win::HWND>(internalWinId()), kMainWindowProperty);
    QSettings settings;
    // In full screen the geometry is that of the screen, so the last windowed one is kept.
    if (!fullScreen)
        settings.setValue(settingKeys::kGeometry, saveGeometry());
    playHistory->close();
    settings.setValue(settingKeys::kVolume, volume);
    settings.setValue(settingKeys::kHardware, controller->hardwareDecoding);
    controller->pause();
    // A multi-view window has no parent; left open it would keep the process running.
    if (multiView)
        delete multiView.data();
    QMainWindow::closeEvent(event);
}

MainWindow::~MainWindow()
{
    cancelFlag->store(true);
    // The application outlives the window; a filter left on it would still be called while the
    // members are being destroyed.
    qApp->removeEventFilter(this);
    // Repeats two steps of closeEvent(), since a window can be destroyed without having been
    // closed. After a close they find nothing left to do.
    if (multiView)
        delete multiView.data();
    win::RemovePropW(reinterpret_cast<win::HWND>(internalWinId()), kMainWindowProperty);
    // The controller goes first: it stops playback and joins its threads while the widgets it
    // draws into still exist.
    idleTimer.stop();
    // A click still waiting must not reach togglePlay() once the controller is gone.
    clickTimer.stop();
    controller.reset();
    // In full screen the control bar, the banner and the offer bar have no parent, so nothing
    // else deletes them.
    if (fullScreen) {
        delete controlBar;
        delete banner;
        delete offerBar;
    }
}

}  // namespace CorvelaneVideo
