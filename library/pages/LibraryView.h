// The library page: the library's videos as cards with search, sort and filters, and the
// playlists with their actions. GUI thread; it reads and changes the service's database
// directly (the service is not owned) and only requests playing and deleting files of the
// main window, through its signals.
//   LibraryView.cpp            construction, modes, the library grid, status, activation
//   LibraryView_Playlists.cpp  the playlists page and its bar
//   LibraryView_Actions.cpp    context menus, playlist dialogs, import and export, add folder
#pragma once

#include "library/database/LibraryItem.h"
#include "library/playlists/PlaylistInfo.h"

#include <QHash>
#include <QStringList>
#include <QWidget>

#include <array>
#include <cstdint>
#include <optional>
#include <string>

class QComboBox;
class QLabel;
class QLineEdit;
class QListView;
class QMenu;
class QModelIndex;
class QPushButton;

namespace CorvelaneVideo {

class CardDelegate;
class CardListModel;
class LibraryService;
struct CardData;
struct PlaylistImport;

class LibraryView : public QWidget {
    Q_OBJECT

public:
    enum Mode : int {
        All = 0,
        Continue = 1,
        Recent = 2,
        Playlists = 3,
        Favorites = 4,
        Latest = 5,
        RecentlyPlayed = Latest,
    };

    LibraryView(LibraryService* service, QWidget* parent = nullptr);

    void setMode(int mode);
    void refresh();
    void updateStatus();
    void updateThumbnail(const QString& path);
    void focusCards();
    void setAutoNext(bool on);
    void setBackButtonVisible(bool on);
    void setFilterButtonsVisible(bool on);
    void setLargeCards(bool on);

    // Item and playlist actions; each works with what it is given, not with the page's state
    // at the time it runs, since dialogs and menus let the page refresh meanwhile.
    void showContextMenu(const QPoint& position);
    QMenu* showAddToPlaylistMenu(QMenu* menu, const QStringList& paths);
    void addPathsToPlaylist(std::int64_t playlistId, const QStringList& paths);
    std::int64_t newPlaylist();
    void renamePlaylist();
    void deletePlaylist(std::int64_t playlistId);
    void exportPlaylist();
    void importPlaylist();
    void addFolder();
    void requestDeleteCurrent();
    void removeCurrentEntry();

signals:
    void playRequested(QString path);
    void closeRequested();
    void playlistPlayRequested(qlonglong playlistId, int index);
    void autoNextToggled(bool on);
    void deleteFileRequested(QString path);
    // A change the user asked for was refused by the library; the window says so.
    void changeFailed();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    // The library's items by library path, read in one query for an export.
    using ItemsByPath = QHash<QString, LibraryItem>;

    void buildControls();
    void buildPlaylistBar();
    void connectControls();
    QPushButton* pageButton(const QString& text);
    void fillLibraryPage();
    void fillPlaylistsPage();
    CardData libraryCard(const LibraryItem& item) const;
    CardData entryCard(const std::string& path) const;
    CardData playlistCard(const PlaylistInfo& info) const;
    ItemsByPath itemsByPath();
    std::optional<QString> playlistName(std::int64_t id);
    void activateIndex(const QModelIndex& index);
    void closePlaylist();
    void playOpenPlaylist();
    void setCurrentRow(int row);
    QString foundSoFarText(const QString& separator) const;
    void fillVideoMenu(QMenu& menu, const QString& path, bool favorite);
    void fillEntryMenu(QMenu& menu, const QString& path, int row, std::int64_t playlistId);
    void fillPlaylistCardMenu(QMenu& menu, std::int64_t playlistId);
    void movePlaylistEntry(std::int64_t playlistId, int from, int to);
    QString askPlaylistName(const QString& title, const QString& text);
    // A playlist that could not be made under NAME: the name is taken, or the library refused.
    void playlistNotMade(const std::string& name, std::int64_t renamedId);
    void showImportedPlaylist(const PlaylistImport& imported);

    LibraryService* libraryService = nullptr;
    QLineEdit* searchEdit = nullptr;
    QComboBox* sortBox = nullptr;
    std::array<QPushButton*, 4> filterButtons{};
    QPushButton* addFolderButton = nullptr;
    QPushButton* backButton = nullptr;
    QPushButton* refreshButton = nullptr;
    QPushButton* autoNextButton = nullptr;
    QLabel* statusLabel = nullptr;
    QLabel* emptyLabel = nullptr;
    QListView* cardView = nullptr;
    CardDelegate* cardDelegate = nullptr;
    CardListModel* cardModel = nullptr;
    std::int32_t filterCode = 0;
    std::int32_t itemLimit = 0;
    bool playlistsPage = false;
    std::int64_t openPlaylistId = 0;
    QWidget* playlistBar = nullptr;
    QPushButton* newPlaylistButton = nullptr;
    QPushButton* importButton = nullptr;
    QPushButton* playlistsBackButton = nullptr;
    QPushButton* playAllButton = nullptr;
    QPushButton* exportButton = nullptr;
    QPushButton* renameButton = nullptr;
    QPushButton* deletePlaylistButton = nullptr;
};

}  // namespace CorvelaneVideo
