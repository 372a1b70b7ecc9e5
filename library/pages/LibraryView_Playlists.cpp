/*
 * Fills the playlists page in its two forms: the list of playlists while openPlaylistId is 0,
 * otherwise the entries of that playlist. fillPlaylistsPage() reads the database, gives the card
 * model a row count and functions that make a card for a row, and sets buttons, texts and status
 * to match. Closing a playlist or removing an entry changes openPlaylistId or the database first
 * and then calls refresh(). The bar must be built before the page is filled, since filling shows
 * and hides its buttons.
 */
#include "library/pages/LibraryView.h"

#include "i18n/Translate.h"
#include "library/database/LibraryPath.h"
#include "library/database/LibraryText.h"
#include "library/pages/CardListModel.h"
#include "library/pages/LibraryCards.h"
#include "library/pages/WrappingRow.h"
#include "library/service/LibraryService.h"

#include <QLabel>
#include <QListView>
#include <QPushButton>

#include <filesystem>
#include <memory>
#include <system_error>

namespace CorvelaneVideo {

void LibraryView::buildPlaylistBar()
{
    playlistBar = new QWidget(this);
    // In a narrow page the buttons go on in a second row rather than being cut off.
    auto* layout = new WrappingRow(playlistBar);
    layout->setContentsMargins(0, 0, 0, 0);
    // The texts hold arrows and ellipses, so they are read as UTF-8. With the bar as parent, the
    // buttons are hidden and shown together with it.
    const auto add = [&](const char* text) {
        QPushButton* button = pageButton(translateUi(QString::fromUtf8(text)));
        button->setParent(playlistBar);
        layout->addWidget(button);
        return button;
    };
    playlistsBackButton = add("← Playlists");
    newPlaylistButton = add("New playlist…");
    importButton = add("Import…");
    playAllButton = add("Play all");
    exportButton = add("Export…");
    renameButton = add("Rename");
    deletePlaylistButton = add("Delete playlist");
    playlistBar->hide();

    connect(playlistsBackButton, &QPushButton::clicked, this, &LibraryView::closePlaylist);
    // A cancelled or failed creation returns 0 and changes nothing, so the page is not rebuilt.
    connect(newPlaylistButton, &QPushButton::clicked, this, [this] {
        if (newPlaylist() != 0)
            refresh();
    });
    connect(importButton, &QPushButton::clicked, this, &LibraryView::importPlaylist);
    connect(playAllButton, &QPushButton::clicked, this, &LibraryView::playOpenPlaylist);
    connect(exportButton, &QPushButton::clicked, this, &LibraryView::exportPlaylist);
    connect(renameButton, &QPushButton::clicked, this, &LibraryView::renamePlaylist);
    // A lambda is needed to pass the open id: connected directly, deletePlaylist() would receive
    // the button's checked flag as its playlist id.
    connect(deletePlaylistButton, &QPushButton::clicked, this, [this] {
        if (openPlaylistId != 0)
            deletePlaylist(openPlaylistId);
    });
}

// Serves exportPlaylist(), which looks up every entry of a playlist by path.
LibraryView::ItemsByPath LibraryView::itemsByPath()
{
    ItemsByPath items;
    for (LibraryItem& item : libraryService->queryItems({}, 0, 0)) {
        // The key is made before the item is moved into the hash, as the move can leave item.path
        // empty.
        const QString path = QString::fromStdString(item.path);
        items.insert(path, std::move(item));
    }
    return items;
}

// Searches the stored playlists and returns nothing for an id that no longer exists; each caller
// puts its own fallback text in place.
std::optional<QString> LibraryView::playlistName(std::int64_t id)
{
    for (const PlaylistInfo& info : libraryService->database().playlists()) {
        if (info.id == id)
            return QString::fromStdString(info.name);
    }
    return std::nullopt;
}

// Makes the card of one entry. A playlist may hold paths the library does not know; those get a
// title from the file name and a note on whether the file exists.
CardData LibraryView::entryCard(const std::string& path) const
{
    const QString text = QString::fromStdString(path);
    CardData card;
    if (const std::optional<LibraryItem> item = libraryService->database().itemByKey(path)) {
        card = videoCardData(*item);
        card.setRole(ThumbnailRole, item->has_thumb ? libraryService->thumbnailPathFor(*item) : QString());
    } else {
        const std::filesystem::path file = pathFromLibraryPath(path);
        std::error_code error;
        // With the error_code form an unreachable drive does not throw while cards are being made;
        // a status that cannot be determined counts as "file not found".
        const bool exists = std::filesystem::exists(std::filesystem::status(file, error));
        // Menus and deletion read the path from this role, so it is set for files outside the
        // library too.
        card.setRole(PathRole, text);
        card.setRole(TitleRole, QString::fromStdString(titleFromFileName(file)));
        card.setRole(DetailRole,
                     translateUi(exists ? QStringLiteral("not in the library") : QStringLiteral("file not found")));
    }
    card.toolTip = plainToolTip(text);
    return card;
}

CardData LibraryView::playlistCard(const PlaylistInfo& info) const
{
    const PlaylistSummary summary = libraryService->database().playlistSummary(info.id);
    QString picture;
    // A playlist without a picture item, or whose item has left the library, keeps an empty
    // picture path.
    if (summary.pictureItem) {
        if (const std::optional<LibraryItem> item = libraryService->database().itemByKey(*summary.pictureItem))
            picture = libraryService->thumbnailPathFor(*item);
    }
    CardData card;
    card.setRole(TitleRole, QString::fromStdString(info.name));
    card.setRole(BadgeRole, durationBadge(summary.duration));
    card.setRole(DetailRole, videoCountText(info.count));
    card.setRole(ProgressRole, 0.0);
    card.setRole(ThumbnailRole, picture);
    // showContextMenu() reads this id to know which playlist the card stands for.
    card.setRole(PlaylistIdRole, static_cast<qlonglong>(info.id));
    return card;
}

// Only the cards in view are made (CardListModel): a playlist of 100 000 entries costs the
// reading of its paths, and its card in the list one statement.
void LibraryView::fillPlaylistsPage()
{
    const bool open = openPlaylistId != 0;
    for (QPushButton* button : {playlistsBackButton, playAllButton, exportButton, renameButton, deletePlaylistButton})
        button->setVisible(open);
    newPlaylistButton->setVisible(!open);
    importButton->setVisible(!open);

    // Taken before the model is reset, which drops the current index.
    const int remembered = cardView->currentIndex().isValid() ? cardView->currentIndex().row() : -1;
    LibraryDatabase& db = libraryService->database();
    QString emptyText;
    if (open) {
        // The model calls these functions after this method has returned, so they share ownership
        // of one unchanging list. Row numbers thus stay valid for it even if the database changes
        // before the next refresh.
        auto entries = std::make_shared<const std::vector<std::string>>(db.playlistEntries(openPlaylistId));
        cardModel->reset(
            static_cast<int>(entries->size()), [this, entries](int row) { return entryCard((*entries)[row]); },
            [entries](int row) { return QString::fromStdString((*entries)[row]); });
        emptyText = QStringLiteral("The playlist is empty.\nAdd videos with the right mouse button on a card in the library.");
    } else {
        auto lists = std::make_shared<const std::vector<PlaylistInfo>>(db.playlists());
        // Playlist cards have no file path, so no function for paths is given here.
        cardModel->reset(static_cast<int>(lists->size()), [this, lists](int row) { return playlistCard((*lists)[row]); },
                         nullptr);
        emptyText = QStringLiteral(
            "No playlists yet.\nPress “New playlist…” or add videos with the right mouse button on a card in the library.");
    }
    const int n = cardModel->rowCount();
    // Restores the row by number, not by content. With row 9 remembered and 5 rows left, nothing
    // is selected.
    if (remembered >= 0 && remembered < n)
        setCurrentRow(remembered);

    cardView->setVisible(n > 0);
    emptyLabel->setVisible(n == 0);
    emptyLabel->setText(translateUi(emptyText));
    if (open) {
        statusLabel->setText(playlistName(openPlaylistId).value_or(QString()) + translateUi(QStringLiteral(" · ")) +
                             videoCountText(n));
    } else {
        statusLabel->setText(translateUi(QStringLiteral("%1 %2"))
                                 .arg(QString::number(n), translateUi(n == 1 ? QStringLiteral("playlist")
                                                                              : QStringLiteral("playlists"))));
    }
    // A new scan makes sense only when none is running and there is at least one folder to scan.
    refreshButton->setEnabled(!libraryService->isScanning() && !libraryService->folders().empty());
}

void LibraryView::removeCurrentEntry()
{
    const QModelIndex current = cardView->currentIndex();
    if (!playlistsPage || openPlaylistId == 0 || !current.isValid())
        return;
    // Kept as a number because refresh() resets the model and makes the index invalid.
    const int row = current.row();
    if (!libraryService->database().removePlaylistEntry(openPlaylistId, row))
        emit changeFailed();
    refresh();
    // Lets the user remove entries one after another: removing row 1 selects the entry that moved
    // up into it, and removing row 4 of five selects min(4, 3) = 3, the new last one. An emptied
    // playlist has no row to select.
    if (cardModel->rowCount() > 0)
        setCurrentRow(std::min(row, cardModel->rowCount() - 1));
}

void LibraryView::closePlaylist()
{
    openPlaylistId = 0;
    refresh();
}

// Starts with the first entry; an empty playlist has none, so nothing is requested.
void LibraryView::playOpenPlaylist()
{
    if (openPlaylistId != 0 && !libraryService->database().playlistEntries(openPlaylistId).empty())
        emit playlistPlayRequested(openPlaylistId, 0);
}

}  // namespace CorvelaneVideo
