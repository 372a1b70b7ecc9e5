// Which page shows, the chrome around it, the top bar's fitting and the message banner.
#include "window/main/MainWindow.h"

#include "i18n/Translate.h"
#include "library/pages/LibraryView.h"
#include "library/pages/WelcomeView.h"
#include "library/service/LibraryService.h"
#include "ui/controls/ControlBar.h"
#include "window/details/SourceDetails.h"
#include "window/inspector/Inspector.h"
#include "window/main/ErrorTexts.h"
#include "ui/texts/MediaNames.h"

#include <QFrame>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QStackedWidget>
#include <QStyle>

namespace CorvelaneVideo {

namespace {

// Switches between the start, library and player pages, sets which bars and buttons surround them,
// and writes errors and messages to the one banner they share. A sidebar choice goes from showPage
// through libraryModeFor to showLibrary, which ends in updateChrome; that in turn ends in
// updateTopBar, so the top bar is fitted after the buttons' visibility is settled. Looks that
// depend on a dynamic property go through repolish, because Qt does not apply a style sheet's
// property rules again by itself when the property changes.
void repolish(QWidget* widget)
{
    widget->style()->unpolish(widget);
    widget->style()->polish(widget);
}

// The library mode each sidebar page selects; -1 for none.
int libraryModeFor(Sidebar::Page page)
{
    // The names on the two sides do not pair up by sound: the sidebar's Recent selects
    // RecentlyPlayed, while its History selects Recent.
    switch (page) {
    case Sidebar::Recent: return LibraryView::RecentlyPlayed;
    case Sidebar::Library: return LibraryView::All;
    case Sidebar::Playlists: return LibraryView::Playlists;
    case Sidebar::Favorites: return LibraryView::Favorites;
    case Sidebar::History: return LibraryView::Recent;
    case Sidebar::Movies: return LibraryView::Continue;
    default: return -1;
    }
}

}  // namespace

void setPanelButtonOpen(QWidget* button, bool open)
{
    button->setProperty("open", open);
    repolish(button);
}

// Acts on a choice in the sidebar. In the narrow layout the sidebar is open only on demand, so a
// choice closes it again. A page without a library mode changes nothing further.
void MainWindow::showPage(Sidebar::Page page)
{
    if (isNarrowLayout()) {
        navOpen = false;
        updateChrome();
    }
    if (page == Sidebar::Home) {
        library->rescan();
        pages->setCurrentWidget(startPage);
        return;
    }
    const int mode = libraryModeFor(page);
    if (mode < 0)
        return;
    showLibrary(true);
    libraryView->setMode(mode);
}

// True shows the library; false goes back to the player if a video is open and to the start page
// otherwise.
void MainWindow::showLibrary(bool showIt)
{
    if (showIt) {
        cancelAutoNext();
        if (fullScreen)
            setFullScreen(false);
        pages->setCurrentWidget(libraryView);
        libraryView->refresh();
        // Focus is set on the next turn of the event loop, after the page change and the refresh.
        // With the view as context object, the call is dropped if the view is destroyed first.
        QTimer::singleShot(0, libraryView, [view = libraryView] { view->focusCards(); });
        // The library is showing now, so the sidebar must not go on marking Home. Another marked
        // page is kept, as it may be the one that led here.
        if (sidebar->page() == Sidebar::Home)
            sidebar->setPage(Sidebar::Library);
    } else {
        const bool video = controller && controller->state != PlaybackController::Closed && controller->hasVideo;
        pages->setCurrentWidget(video ? static_cast<QWidget*>(playerPage) : static_cast<QWidget*>(startPage));
        if (pages->currentWidget() == startPage)
            sidebar->setPage(Sidebar::Home);
    }
    updateChrome();
}

// With no library folders there is nothing to list, and the page already showing stays.
void MainWindow::showInitialPage()
{
    if (library->folders().empty())
        return;
    library->rescan();
    showLibrary(true);
}

// Narrow below 1100 pixels, and also when an open inspector takes too much room. With a width of
// 1300 and an inspector of 340, 1300 - 340 - 220 leaves 740, below 760, so the layout is narrow;
// at a width of 1320 it leaves 760 and is not.
bool MainWindow::isNarrowLayout() const
{
    if (width() < 1100)
        return true;
    if (inspector && inspector->isVisible())
        return width() - inspector->width() - 220 < 760;
    return false;
}

// Derives the visibility of the sidebar, bars and buttons from the current page, the width and
// navOpen. It has to run again after any of these change. Until pages and the control bar exist it
// does nothing.
void MainWindow::updateChrome()
{
    if (!pages || !controlBar)
        return;
    const bool onPlayer = pages->currentWidget() == playerPage;
    const bool narrow = isNarrowLayout();
    libraryButton->setVisible(onPlayer);
    libraryButton->setChecked(pages->currentWidget() == libraryView && sidebar->page() == Sidebar::Library);
    sidebar->setVisible(!onPlayer && (!narrow || navOpen));
    navButton->setVisible(!onPlayer && narrow);
    controlBar->setVisible(pages->currentWidget() != startPage);
    backButton->setVisible(!onPlayer && controller && controller->hasVideo);
    updateTopBar();
}

// The width the top bar's visible children ask for, plus 6 for each gap and a fixed 88. Three
// children of 100 need 300 + 12 + 88 = 400.
int MainWindow::topBarNeededWidth()
{
    int sum = 0;
    int count = 0;
    for (QWidget* child : topBar->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        // isVisibleTo asks whether the child would show if the bar did, so the sum is also right
        // while the window itself is still hidden.
        if (!child->isVisibleTo(topBar))
            continue;
        // A size hint taken before the style is applied could leave out its fonts and padding.
        child->ensurePolished();
        sum += child->sizeHint().width();
        ++count;
    }
    const int gaps = count >= 2 ? count - 1 : 0;
    return sum + 6 * gaps + 88;
}

void MainWindow::setTopBarCompact(const QList<QWidget*>& widgets, bool compact)
{
    for (QWidget* widget : widgets) {
        // Skips the costly repolish for a button already in the wanted state. A property that was
        // never set reads as false, which is not compact.
        if (widget->property("compact").toBool() == compact)
            continue;
        widget->setProperty("compact", compact);
        repolish(widget);
    }
}

// Starts from the fullest form and shortens step by step, measuring again before each step: first
// the brand text, then compact buttons, then shorter texts, and last the brand is hidden. Without
// the reset at the start, a window made wider would never get its long texts back.
void MainWindow::updateTopBar()
{
    if (!brandButton || !openButton || topBar->width() < 100)
        return;
    const QList<QWidget*> navButtons{libraryButton, soundButton, pictureButton, settingsButton};
    brandButton->setText(translateUi(QStringLiteral("CORVELANE  VIDEO")));
    brandButton->setVisible(true);
    openButton->setText(translateUi(QStringLiteral("Open file")));
    backButton->setText(translateUi(QStringLiteral("Back to video")));
    setTopBarCompact(navButtons, false);
    if (topBar->width() < topBarNeededWidth())
        brandButton->setText(translateUi(QStringLiteral("CORVELANE")));
    if (topBar->width() < topBarNeededWidth())
        setTopBarCompact(navButtons, true);
    if (topBar->width() < topBarNeededWidth()) {
        openButton->setText(translateUi(QStringLiteral("Open")));
        backButton->setText(translateUi(QStringLiteral("Back")));
    }
    if (topBar->width() < topBarNeededWidth())
        brandButton->setVisible(false);
}

QPushButton* MainWindow::makeNavButton(const QString& text, bool checkable)
{
    auto* button = new QPushButton(text, topBar);
    button->setProperty("kind", QStringLiteral("nav"));
    button->setCheckable(checkable);
    button->setCursor(Qt::PointingHandCursor);
    // A click must not take the keyboard focus away from where it was.
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

void MainWindow::showError(const QString& message)
{
    showErrorText(translateError(message));
}

// An empty text hides the banner, which is how openFile clears an old error. The timer is stopped
// so that one started for an earlier message does not run out on this error. With “info” set to
// false, offerReport can tell an error from a message.
void MainWindow::showErrorText(const QString& text)
{
    messageTimer.stop();
    banner->setProperty("info", false);
    repolish(banner);
    banner->setText(text);
    banner->setVisible(!text.isEmpty());
}

void MainWindow::reportLibraryChangeFailed()
{
    showError(library->changeFailureText());
}

// With ms at 0 or below, the text stays until something replaces it. The old timer is stopped in
// either case, or it could cut the new message short.
void MainWindow::showMessage(const QString& text, int ms)
{
    banner->setProperty("info", true);
    repolish(banner);
    banner->setText(text);
    banner->setVisible(!text.isEmpty());
    messageTimer.stop();
    if (ms > 0)
        messageTimer.start(ms);
}

void MainWindow::refreshTrackLists()
{
    const std::vector<SubtitleTrackInfo> tracks = controller->subtitleTracks();
    controlBar->setSubtitlesActive(controller->selectedSubtitleTrack >= 0);
    sourceDetails->setSource(MediaInfo(controller->mediaInfo));
    QStringList lines;
    for (const SubtitleTrackInfo& track : tracks) {
        QString line = subtitleTrackText(track);
        // The selected track is found by its id, not by its place in the list.
        if (track.id == controller->selectedSubtitleTrack)
            line.prepend(translateUi(QStringLiteral("▸ ")));
        lines << line;
    }
    sourceDetails->setSubtitles(lines);
}

// Builds the text for the decoder in use: a description starting with “d3d11va” counts as GPU, any
// other as CPU, and an empty one gives an empty hint. The details are updated only if the text
// changed.
void MainWindow::updateDecoderHint()
{
    const QString description = QString::fromStdString(controller->decoderDescription());
    QString hint;
    if (!description.isEmpty()) {
        hint = (description.startsWith(QStringLiteral("d3d11va")) ? translateUi(QStringLiteral("GPU · "))
                                                                   : translateUi(QStringLiteral("CPU · "))) +
               description;
        if (!controller->hardwareDecoding)
            hint += translateUi(QStringLiteral(" (hardware off, H)"));
    }
    if (hint == decoderHint)
        return;
    decoderHint = hint;
    sourceDetails->setDecoderHint(hint);
}

}  // namespace CorvelaneVideo
