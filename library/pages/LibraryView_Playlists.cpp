#include "library/pages/LibraryView.h"

#include "i18n/Translate.h"
#include "library/database/LibraryPath.h"
#include "library/database/LibraryText.h"
#include "library/pages/LibraryCards.h"
#include "library/pages/WrappingRow.h"
#include "library/service/LibraryService.h"

#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QStandardItemModel>

#include <filesystem>
#include <system_error>

namespace CorvelaneVideo {

void LibraryView::buildPlaylistBar()
{
    playlistBar = new QWidget(this);
    // In a narrow page the buttons go on in a second row rather than being cut off.
    auto* layout = new WrappingRow(playlistBar);
    layout->setContentsMargins(0, 0, 0, 0);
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
    connect(newPlaylistButton, &QPushButton::clicked, this, [this] {
        if (newPlaylist() != 0)
            refresh();
    });
    connect(importButton, &QPushButton::clicked, this, &LibraryView::importPlaylist);
    connect(playAllButton, &QPushButton::clicked, this, &LibraryView::playOpenPlaylist);
    connect(exportButton, &QPushButton::clicked, this, &LibraryView::exportPlaylist);
    connect(renameButton, &QPushButton::clicked, this, &LibraryView::renamePlaylist);
    connect(deletePlaylistButton, &QPushButton::clicked, this, [this] {
        if (openPlaylistId != 0)
            deletePlaylist(openPlaylistId);
    });
}

LibraryView::ItemsByPath LibraryView::itemsByPath()
{
    ItemsByPath items;
    for (LibraryItem& item : libraryService->queryItems({}, 0, 0)) {
        const QString path = QString::fromStdString(item.path);
        items.insert(path, std::move(item));
    }
    return items;
}

std::optional<QString> LibraryView::playlistName(std::int64_t id)
{
    for (const PlaylistInfo& info : libraryService->database().playlists()) {
        if (info.id == id)
            return QString::fromStdString(info.name);
    }
    return std::nullopt;
}

QStandardItem* LibraryView::entryCard(const std::string& path, const ItemsByPath& items)
{
    const QString text = QString::fromStdString(path);
    const auto found = items.constFind(text);
    QStandardItem* card = nullptr;
    if (found != items.constEnd()) {
        card = videoCard(*found);
        card->setData(found->has_thumb ? libraryService->thumbnailPathFor(*found) : QString(), ThumbnailRole);
    } else {
        const std::filesystem::path file = pathFromLibraryPath(path);
        std::error_code error;
        const bool exists = std::filesystem::exists(std::filesystem::status(file, error));
        card = new QStandardItem;
        card->setData(text, PathRole);
        card->setData(QString::fromStdString(titleFromFileName(file)), TitleRole);
        card->setData(translateUi(exists ? QStringLiteral("not in the library") : QStringLiteral("file not found")),
                      DetailRole);
    }
    card->setToolTip(plainToolTip(text));
    return card;
}

QStandardItem* LibraryView::playlistCard(std::int64_t id, const std::string& name, const ItemsByPath& items)
{
    const std::vector<std::string> entries = libraryService->database().playlistEntries(id);
    double total = 0.0;
    QString picture;
    for (const std::string& entry : entries) {
        const auto found = items.constFind(QString::fromStdString(entry));
        if (found == items.constEnd())
            continue;
        total += found->duration;
        if (picture.isEmpty() && found->has_thumb)
            picture = libraryService->thumbnailPathFor(*found);
    }
    auto* card = new QStandardItem;
    card->setData(QString::fromStdString(name), TitleRole);
    card->setData(durationBadge(total), BadgeRole);
    card->setData(videoCountText(static_cast<int>(entries.size())), DetailRole);
    card->setData(0.0, ProgressRole);
    card->setData(picture, ThumbnailRole);
    card->setData(static_cast<qlonglong>(id), PlaylistIdRole);
    return card;
}

void LibraryView::fillPlaylistsPage()
{
    const bool open = openPlaylistId != 0;
    for (QPushButton* button : {playlistsBackButton, playAllButton, exportButton, renameButton, deletePlaylistButton})
        button->setVisible(open);
    newPlaylistButton->setVisible(!open);
    importButton->setVisible(!open);

    const int remembered = cardView->currentIndex().isValid() ? cardView->currentIndex().row() : -1;
    cardModel->clear();
    LibraryDatabase& db = libraryService->database();
    QString emptyText;
    if (open) {
        const std::vector<std::string> entries = db.playlistEntries(openPlaylistId);
        const ItemsByPath items = entries.empty() ? ItemsByPath() : itemsByPath();
        for (const std::string& entry : entries)
            cardModel->appendRow(entryCard(entry, items));
        emptyText = QStringLiteral("The playlist is empty.\nAdd videos with the right mouse button on a card in the library.");
    } else {
        const std::vector<PlaylistInfo> lists = db.playlists();
        const ItemsByPath items = lists.empty() ? ItemsByPath() : itemsByPath();
        for (const PlaylistInfo& info : lists)
            cardModel->appendRow(playlistCard(info.id, info.name, items));
        emptyText = QStringLiteral(
            "No playlists yet.\nPress “New playlist…” or add videos with the right mouse button on a card in the library.");
    }
    const int n = cardModel->rowCount();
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
    refreshButton->setEnabled(!libraryService->isScanning() && !libraryService->folders().empty());
}

void LibraryView::removeCurrentEntry()
{
    const QModelIndex current = cardView->currentIndex();
    if (!playlistsPage || openPlaylistId == 0 || !current.isValid())
        return;
    const int row = current.row();
    if (!libraryService->database().removePlaylistEntry(openPlaylistId, row))
        emit changeFailed();
    refresh();
    if (cardModel->rowCount() > 0)
        setCurrentRow(std::min(row, cardModel->rowCount() - 1));
}

void LibraryView::closePlaylist()
{
    openPlaylistId = 0;
    refresh();
}

void LibraryView::playOpenPlaylist()
{
    if (openPlaylistId != 0 && !libraryService->database().playlistEntries(openPlaylistId).empty())
        emit playlistPlayRequested(openPlaylistId, 0);
}

}  // namespace CorvelaneVideo
