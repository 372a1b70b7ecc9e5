/*
 * Shows the library as a searchable, sortable grid of cards, or the playlists in the same grid. A
 * change of search text, sort order, mode or service items leads to refresh, which fills the page
 * chosen by playlistsPage; fillLibraryPage queries the service, hands the result to the card model
 * and ends with updateStatus. Scan signals change only texts, buttons and what is visible, and
 * thumbnailReady updates a single card. Playing, closing and the autoplay switch leave the view as
 * signals.
 */
#include "library/pages/LibraryView.h"

#include "i18n/Translate.h"
#include "library/pages/CardDelegate.h"
#include "library/pages/CardGrid.h"
#include "library/pages/CardListModel.h"
#include "library/pages/LibraryCards.h"
#include "library/service/LibraryService.h"

#include <QComboBox>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

#include <memory>

namespace CorvelaneVideo {

namespace {

struct ModeSettings {
    std::int32_t filterCode;  // -1: left as it is
    std::int32_t itemLimit;
};

// The row is the mode number passed to setMode, and the first four rows match the filter buttons
// in order. Mode 3, the Playlists button, keeps the last filter code; mode 4 shows filter 3, the
// favorites, and has no button; mode 5 is the recent filter cut to 12 items. A limit of 0 means no
// limit.
constexpr ModeSettings kModes[] = {{0, 0}, {1, 0}, {2, 0}, {-1, 0}, {3, 0}, {2, 12}};

const char* const kFilterTexts[] = {"All", "Continue", "Recent", "Playlists"};

// The sort codes of the library's query, in the box's order.
const char* const kSortTexts[] = {"By title", "Newest first", "Recently watched", "By duration", "By size"};

constexpr int kWideLayoutWidth = 760;

void setTextWidth(QPushButton* button)
{
    button->setMinimumWidth(button->fontMetrics().horizontalAdvance(button->text()) + 44);
}

}  // namespace

// refresh comes last because it reads the search field and sort box and fills the card model, all
// made by buildControls.
LibraryView::LibraryView(LibraryService* service, QWidget* parent) : QWidget(parent), libraryService(service)
{
    buildControls();
    connectControls();
    refresh();
}

QPushButton* LibraryView::pageButton(const QString& text)
{
    auto* button = new QPushButton(text, this);
    button->setCursor(Qt::PointingHandCursor);
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

// Runs before connectControls, so adding the sort entries does not set off a refresh while
// cardModel is not yet made.
void LibraryView::buildControls()
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 18, 24, 12);
    layout->setSpacing(12);

    auto* rows = new QVBoxLayout;
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(6);
    auto* searchRow = new QHBoxLayout;
    searchRow->setSpacing(8);
    searchEdit = new QLineEdit(this);
    searchEdit->setPlaceholderText(translateUi(QStringLiteral("Search by title")));
    searchEdit->setClearButtonEnabled(true);
    searchEdit->setMinimumWidth(150);
    searchEdit->setMaximumWidth(460);
    searchRow->addWidget(searchEdit, 1);
    sortBox = new QComboBox(this);
    // The sort code travels as item data, and fillLibraryPage reads that, not the position in the
    // box.
    for (int code = 0; code < 5; ++code)
        sortBox->addItem(translateUi(QString::fromLatin1(kSortTexts[code])), code);
    sortBox->setFocusPolicy(Qt::NoFocus);
    sortBox->setMinimumWidth(148);
    searchRow->addWidget(sortBox);
    // The room the search field may not take stays empty rather than widening the box.
    searchRow->addStretch(1);
    rows->addLayout(searchRow);

    auto* filterRow = new QHBoxLayout;
    filterRow->setSpacing(6);
    for (int i = 0; i < 4; ++i) {
        filterButtons[i] = pageButton(translateUi(QString::fromLatin1(kFilterTexts[i])));
        filterButtons[i]->setCheckable(true);
        filterRow->addWidget(filterButtons[i]);
    }
    filterButtons[0]->setChecked(true);
    filterRow->addStretch(1);
    autoNextButton = pageButton(translateUi(QStringLiteral("Autoplay next")));
    autoNextButton->setCheckable(true);
    autoNextButton->setToolTip(translateUi(QStringLiteral("When the video ends, play the next one in the folder")));
    refreshButton = pageButton(translateUi(QStringLiteral("Refresh")));
    addFolderButton = pageButton(translateUi(QStringLiteral("Add folder…")));
    backButton = pageButton(translateUi(QStringLiteral("Back to video")));
    for (QPushButton* button : {autoNextButton, refreshButton, addFolderButton, backButton}) {
        if (button != addFolderButton)
            button->setProperty("kind", QStringLiteral("ghost"));
        setTextWidth(button);
        filterRow->addWidget(button);
    }
    rows->addLayout(filterRow);
    layout->addLayout(rows);

    statusLabel = new QLabel(this);
    statusLabel->setObjectName(QStringLiteral("hint"));
    statusLabel->setTextFormat(Qt::PlainText);
    layout->addWidget(statusLabel);

    buildPlaylistBar();
    layout->addWidget(playlistBar);

    cardView = new CardGrid(this);
    cardModel = new CardListModel(this);
    cardView->setModel(cardModel);
    cardView->setViewMode(QListView::IconMode);
    cardView->setResizeMode(QListView::Adjust);
    cardView->setMovement(QListView::Static);
    // Lets the view measure one card instead of each, which keeps a large library quick to lay
    // out; it holds because CardDelegate gives every card the same size.
    cardView->setUniformItemSizes(true);
    cardView->setSpacing(2);
    cardView->setSelectionMode(QAbstractItemView::SingleSelection);
    cardView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    cardView->setMouseTracking(true);
    cardView->setContextMenuPolicy(Qt::CustomContextMenu);
    cardView->setFrameShape(QFrame::NoFrame);
    cardDelegate = new CardDelegate(cardView);
    cardView->setItemDelegate(cardDelegate);
    layout->addWidget(cardView, 1);

    emptyLabel = new QLabel(
        translateUi(QStringLiteral("Nothing here yet.\nPress “Add folder…” and choose a folder with videos.")), this);
    emptyLabel->setObjectName(QStringLiteral("hint"));
    emptyLabel->setTextFormat(Qt::PlainText);
    emptyLabel->setAlignment(Qt::AlignCenter);
    layout->addWidget(emptyLabel, 1);
}

void LibraryView::connectControls()
{
    connect(searchEdit, &QLineEdit::textChanged, this, [this] { refresh(); });
    connect(sortBox, &QComboBox::currentIndexChanged, this, [this] { refresh(); });
    connect(addFolderButton, &QPushButton::clicked, this, [this] { addFolder(); });
    connect(refreshButton, &QPushButton::clicked, this, [this] {
        libraryService->rescan();
        updateStatus();
    });
    connect(backButton, &QPushButton::clicked, this, &LibraryView::closeRequested);
    connect(autoNextButton, &QPushButton::clicked, this, &LibraryView::autoNextToggled);
    for (int i = 0; i < 4; ++i)
        connect(filterButtons[i], &QPushButton::clicked, this, [this, i] { setMode(i); });
    // Activated alone: it covers the double click and Enter, and Qt sends both for a double click.
    connect(cardView, &QListView::activated, this, &LibraryView::activateIndex);
    connect(cardView, &QListView::customContextMenuRequested, this, &LibraryView::showContextMenu);
    // With WidgetShortcut the key works only while the grid itself has the focus, so Delete in the
    // search field still edits text.
    auto* remove = new QShortcut(QKeySequence(Qt::Key_Delete), cardView, nullptr, nullptr, Qt::WidgetShortcut);
    connect(remove, &QShortcut::activated, this, &LibraryView::removeCurrentEntry);
    auto* deleteFile =
        new QShortcut(QKeySequence(Qt::SHIFT | Qt::Key_Delete), cardView, nullptr, nullptr, Qt::WidgetShortcut);
    connect(deleteFile, &QShortcut::activated, this, &LibraryView::requestDeleteCurrent);
    connect(libraryService, &LibraryService::itemsChanged, this, &LibraryView::refresh);
    connect(libraryService, &LibraryService::scanFinished, this, &LibraryView::updateStatus);
    connect(libraryService, &LibraryService::scanProgress, this, &LibraryView::updateStatus);
    connect(libraryService, &LibraryService::thumbnailReady, this, &LibraryView::updateThumbnail);
}

void LibraryView::setMode(int mode)
{
    if (mode < 0 || mode > 5)
        return;
    if (kModes[mode].filterCode >= 0)
        filterCode = kModes[mode].filterCode;
    itemLimit = kModes[mode].itemLimit;
    // A click on a button that is already on switches it off, so the loop sets it again; modes 4
    // and 5 leave all four off.
    for (int i = 0; i < 4; ++i)
        filterButtons[i]->setChecked(i == mode);
    // Clearing the id is also the way back from an open playlist to the list of playlists. The id
    // and playlistsPage must be set before refresh, which picks the page by playlistsPage.
    openPlaylistId = 0;
    playlistsPage = mode == Playlists;
    playlistBar->setVisible(playlistsPage);
    sortBox->setVisible(!playlistsPage);
    searchEdit->setVisible(!playlistsPage);
    refresh();
}

void LibraryView::refresh()
{
    if (playlistsPage)
        fillPlaylistsPage();
    else
        fillLibraryPage();
}

void LibraryView::fillLibraryPage()
{
    // Filter 2, the recently played videos, is ordered by sort code 2, "Recently watched",
    // whatever the box says.
    const int sort = filterCode == 2 ? 2 : sortBox->currentData().toInt();
    // Shared by the two functions given to the model below, so the query's result lives until the
    // next reset replaces them.
    auto items = std::make_shared<std::vector<LibraryItem>>(
        libraryService->queryItems(searchEdit->text().toStdString(), sort, filterCode));
    if (itemLimit > 0 && static_cast<std::size_t>(itemLimit) < items->size())
        items->resize(static_cast<std::size_t>(itemLimit));

    // Taken before the reset, which drops the current index; the card is then found by path, as
    // its row may have changed. When it is gone, no card is made current.
    const QString currentPath = cardView->currentIndex().data(PathRole).toString();
    cardModel->reset(
        static_cast<int>(items->size()), [this, items](int row) { return libraryCard((*items)[row]); },
        [items](int row) { return QString::fromStdString((*items)[row].path); });
    const int restore = currentPath.isEmpty() ? -1 : cardModel->rowOfPath(currentPath);
    if (restore >= 0)
        setCurrentRow(restore);
    updateStatus();
}

// Runs when the model first needs the card, so the disk is checked for a picture only for cards
// that are asked for. With no file the role is empty and the placeholder is drawn, until
// updateThumbnail fills the role in.
CardData LibraryView::libraryCard(const LibraryItem& item) const
{
    CardData card = videoCardData(item);
    const QString picture = libraryService->thumbnailPathFor(item);
    card.setRole(ThumbnailRole, QFileInfo::exists(picture) ? picture : QString());
    card.setRole(FavoriteRole, item.favorite);
    card.toolTip = plainToolTip(QStringLiteral("%1\n%2\n%3")
                                    .arg(card.role(TitleRole).toString(), card.role(DetailRole).toString(),
                                         card.role(PathRole).toString()));
    return card;
}

void LibraryView::setCurrentRow(int row)
{
    cardView->setCurrentIndex(cardModel->index(row, 0));
}

// Decides between the grid and the empty label, so it must follow each change of the library
// page's row count. The refresh button is set first because it matters on the playlists page as
// well.
void LibraryView::updateStatus()
{
    const bool hasFolders = !libraryService->folders().empty();
    const bool scanning = libraryService->isScanning();
    refreshButton->setEnabled(hasFolders && !scanning);
    if (playlistsPage)
        return;

    const int n = cardModel->rowCount();
    cardView->setVisible(n > 0);
    emptyLabel->setVisible(n == 0);
    if (n == 0) {
        QString text;
        // The first reason that applies wins: with no folders neither a search nor a filter
        // matters, and a search without hits says "Nothing found." even under the favorites
        // filter.
        if (!hasFolders)
            text = QStringLiteral("Nothing here yet.\nPress “Add folder…” and choose a folder with videos.");
        else if (scanning)
            text = QStringLiteral("Looking for videos…");
        else if (!searchEdit->text().isEmpty())
            text = QStringLiteral("Nothing found.");
        else if (filterCode == 3)
            text = QStringLiteral("No favorites yet.\nRight click a video and choose “Add to favorites”.");
        else if (filterCode == 2)
            text = QStringLiteral("Nothing has been played yet.");
        else if (filterCode == 1)
            text = QStringLiteral("No unfinished movies.");
        else
            text = QStringLiteral("No videos were found in the added folders.");
        // The same conditions as for the "Looking for videos…" text, so the count is appended to
        // that text alone.
        const bool looking = hasFolders && scanning;
        emptyLabel->setText(translateUi(text) + (looking ? foundSoFarText(QStringLiteral("\n")) : QString()));
    }
    QString status = videoCountText(n);
    if (scanning)
        status += translateUi(QStringLiteral(" · scanning…")) + foundSoFarText(QStringLiteral(" "));
    statusLabel->setText(status);
}

// The cards come with the scan's end; until then a long first scan shows how far it got.
QString LibraryView::foundSoFarText(const QString& separator) const
{
    const std::int32_t found = libraryService->videosFoundSoFar();
    if (found <= 0)
        return QString();
    return separator + translateUi(QStringLiteral("%1 found so far")).arg(found);
}

void LibraryView::updateThumbnail(const QString& path)
{
    const int row = cardModel->rowOfPath(path);
    if (row < 0)
        return;
    // The picture at that path was just written anew.
    if (const auto item = libraryService->itemByPath(std::filesystem::path(path.toStdU16String()))) {
        const QString picture = libraryService->thumbnailPathFor(*item);
        // Dropped before the role is set: the path can be the same as before, and the repaint
        // would then take the old picture from the cache.
        cardDelegate->forgetPicture(picture);
        cardModel->setCardRole(row, ThumbnailRole, picture);
    }
    cardView->update(cardModel->index(row, 0));
}

// An activation does one of three things: it plays the video of a library card, plays an open
// playlist from the chosen row, or opens the chosen playlist. openPlaylistId is 0 while the list
// of playlists is shown. Within a playlist the row is sent rather than the path, which tells two
// entries of one video apart.
void LibraryView::activateIndex(const QModelIndex& index)
{
    if (!index.isValid())
        return;
    if (!playlistsPage) {
        emit playRequested(index.data(PathRole).toString());
    } else if (openPlaylistId != 0) {
        emit playlistPlayRequested(openPlaylistId, index.row());
    } else {
        openPlaylistId = index.data(PlaylistIdRole).toLongLong();
        refresh();
    }
}

void LibraryView::focusCards()
{
    // The arrow keys need a card to start from; a card that is already current is kept.
    if (cardModel->rowCount() > 0 && !cardView->currentIndex().isValid())
        setCurrentRow(0);
    cardView->setFocus(Qt::OtherFocusReason);
}

// setChecked does not emit clicked, so a state set from here is not reported back through
// autoNextToggled.
void LibraryView::setAutoNext(bool on) { autoNextButton->setChecked(on); }

void LibraryView::setBackButtonVisible(bool on) { backButton->setVisible(on); }

void LibraryView::setFilterButtonsVisible(bool on)
{
    for (QPushButton* button : filterButtons)
        button->setVisible(on);
}

void LibraryView::setLargeCards(bool on)
{
    // Set before the layout, which asks the delegate for the new size. Cached pictures are kept,
    // as they were read for the large slot.
    cardDelegate->largeCards = on;
    cardView->doItemsLayout();
    cardView->viewport()->update();
}

void LibraryView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // Below 760 pixels the filter row gives up the refresh button and the long folder label to
    // save room.
    const bool wide = width() >= kWideLayoutWidth;
    refreshButton->setVisible(wide);
    addFolderButton->setText(translateUi(wide ? QStringLiteral("Add folder…") : QStringLiteral("Add…")));
}

}  // namespace CorvelaneVideo
