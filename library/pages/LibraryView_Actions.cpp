/*
 * Builds the context menus of the cards and carries out what they, the playlist bar and the
 * dialogs ask for. A menu action holds the path, row or playlist id it was built for, calls the
 * service's database, emits changeFailed when that reports failure and then refreshes the page
 * from the stored state. Playing a video and deleting its file are only passed on as signals.
 * openPlaylistId, 0 while no playlist is open, is set before refresh() wherever an action opens or
 * closes a playlist. An import ends later, in a callback that receives its outcome.
 */
#include "library/pages/LibraryView.h"

#include "i18n/Translate.h"
#include "library/database/LibraryPath.h"
#include "library/database/LibraryText.h"
#include "library/pages/LibraryCards.h"
#include "library/playlists/M3uFiles.h"
#include "library/playlists/PlaylistImport.h"
#include "library/service/LibraryService.h"
#include "ui/theme/ThemedDialogs.h"

#include <QDesktopServices>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QListView>
#include <QMenu>
#include <QUrl>

#include <filesystem>

namespace CorvelaneVideo {

namespace {

// Goes through UTF-16 because a path made from a narrow string is read in the system's own
// encoding on Windows, which can lose characters of a file name.
std::filesystem::path widePath(const QString& path)
{
    return std::filesystem::path(path.toStdU16String());
}

// Menu texts from outside (playlist names) must not turn "&" into a shortcut mark.
QString menuText(const QString& text)
{
    // replace() edits in place, so it works on a copy. "Cats & Dogs" becomes "Cats && Dogs", which
    // a menu draws with a single "&".
    QString escaped = text;
    return escaped.replace(QLatin1Char('&'), QStringLiteral("&&"));
}

void nameTaken(QWidget* parent)
{
    infoDialog(parent, translateUi(QStringLiteral("Playlist")),
               translateUi(QStringLiteral("A playlist with this name already exists.")), QString());
}

}  // namespace

// POSITION is in the coordinates of the card view's viewport: indexAt() expects them, and the same
// viewport maps them to the screen below. A click beside the cards opens no menu.
void LibraryView::showContextMenu(const QPoint& position)
{
    const QModelIndex index = cardView->indexAt(position);
    if (!index.isValid())
        return;
    // exec() runs an event loop in which the page can refresh and make the index invalid. The fill
    // methods therefore get values read from the index beforehand, never the index itself.
    QMenu menu(this);
    if (!playlistsPage)
        fillVideoMenu(menu, index.data(PathRole).toString(), index.data(FavoriteRole).toBool());
    else if (openPlaylistId != 0)
        fillEntryMenu(menu, index.data(PathRole).toString(), index.row(), openPlaylistId);
    else
        fillPlaylistCardMenu(menu, index.data(PlaylistIdRole).toLongLong());
    menu.exec(cardView->viewport()->mapToGlobal(position));
}

void LibraryView::fillVideoMenu(QMenu& menu, const QString& path, bool favorite)
{
    menu.addAction(translateUi(QStringLiteral("Play")), this, [this, path] { emit playRequested(path); });
    // Text and effect come from the same captured flag: with favorite true the action reads
    // "Remove from favorites" and stores false, even if the card has changed since.
    menu.addAction(translateUi(favorite ? QStringLiteral("Remove from favorites") : QStringLiteral("Add to favorites")),
                   this, [this, path, favorite] {
                       if (!libraryService->database().setFavorite(widePath(path), !favorite))
                           emit changeFailed();
                       // Runs after a failure too, so the card shows what the database really
                       // holds.
                       refresh();
                   });
    menu.addAction(translateUi(QStringLiteral("Show in folder")), this, [path] {
        // Opens the folder that holds the file: for /videos/a.mkv that is /videos.
        QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(path).absolutePath()));
    });
    showAddToPlaylistMenu(&menu, {path});
    menu.addSeparator();
    menu.addAction(translateUi(QStringLiteral("Remove from the list")), this, [this, path] {
        if (!libraryService->database().removeItem(widePath(path)))
            emit changeFailed();
        refresh();
    });
    menu.addAction(translateUi(QStringLiteral("Delete from disk…")), this, [this, path] { emit deleteFileRequested(path); });
}

// Entries are addressed by row. It equals the index in playlistEntries(), because
// fillPlaylistsPage() makes one card per entry in that order; sorting or filtering the cards there
// would make these actions hit the wrong entry.
void LibraryView::fillEntryMenu(QMenu& menu, const QString& path, int row, std::int64_t playlistId)
{
    menu.addAction(translateUi(QStringLiteral("Play")), this,
                   [this, row, playlistId] { emit playlistPlayRequested(playlistId, row); });
    // Offered on the first row as well: it then asks for row -1, which movePlaylistEntry()
    // ignores.
    menu.addAction(translateUi(QStringLiteral("Move up")), this,
                   [this, row, playlistId] { movePlaylistEntry(playlistId, row, row - 1); });
    menu.addAction(translateUi(QStringLiteral("Move down")), this,
                   [this, row, playlistId] { movePlaylistEntry(playlistId, row, row + 1); });
    showAddToPlaylistMenu(&menu, {path});
    menu.addAction(translateUi(QStringLiteral("Remove from playlist")), this, [this, row, playlistId] {
        if (!libraryService->database().removePlaylistEntry(playlistId, row))
            emit changeFailed();
        refresh();
    });
    menu.addAction(translateUi(QStringLiteral("Delete from disk…")), this, [this, path] { emit deleteFileRequested(path); });
}

void LibraryView::fillPlaylistCardMenu(QMenu& menu, std::int64_t playlistId)
{
    menu.addAction(translateUi(QStringLiteral("Open")), this, [this, playlistId] {
        // Must be set before refresh(), since the page is filled from it.
        openPlaylistId = playlistId;
        refresh();
    });
    menu.addAction(translateUi(QStringLiteral("Play all")), this, [this, playlistId] {
        // The entries are read when the action runs. An empty playlist has no entry 0 to start
        // with, so nothing is requested.
        if (!libraryService->database().playlistEntries(playlistId).empty())
            emit playlistPlayRequested(playlistId, 0);
    });
    menu.addAction(translateUi(QStringLiteral("Delete playlist")), this, [this, playlistId] { deletePlaylist(playlistId); });
}

// TO is a zero-based target row: with three entries, 0 to 2 are accepted, and moving row 2 down
// asks for 3 and returns silently.
void LibraryView::movePlaylistEntry(std::int64_t playlistId, int from, int to)
{
    LibraryDatabase& db = libraryService->database();
    // Up from the first entry or down from the last: nothing to do, and nothing refused.
    if (to < 0 || static_cast<std::size_t>(to) >= db.playlistEntries(playlistId).size())
        return;
    if (!db.movePlaylistEntry(playlistId, from, to)) {
        emit changeFailed();
        return;
    }
    refresh();
    // The refresh brings back the old row number, which now belongs to the neighbour, so the
    // selection is moved after the entry. This also lets the user move it several steps in a row.
    setCurrentRow(to);
}

// Only adds the submenu to MENU, which owns it; it appears once the caller runs MENU. PATHS is
// copied into each action.
QMenu* LibraryView::showAddToPlaylistMenu(QMenu* menu, const QStringList& paths)
{
    QMenu* submenu = menu->addMenu(translateUi(QStringLiteral("Add to playlist")));
    for (const PlaylistInfo& info : libraryService->database().playlists()) {
        // arg() applies to the count part alone, before the name is joined on, so a "%1" inside a
        // playlist name stays as it is. Untranslated, "Trips" with 12 entries reads "Trips  (12)".
        const QString label = menuText(QString::fromStdString(info.name)) + translateUi(QStringLiteral("  (%1)")).arg(info.count);
        // The actions outlive the list this loop walks through, so they capture a copy of the id
        // and not the reference.
        const std::int64_t id = info.id;
        submenu->addAction(label, this, [this, id, paths] { addPathsToPlaylist(id, paths); });
    }
    if (!submenu->actions().isEmpty())
        submenu->addSeparator();
    // An id of 0 means cancelled, left blank or refused. newPlaylist() has already reported a
    // refusal, so there is nothing more to do here.
    submenu->addAction(translateUi(QStringLiteral("New playlist…")), this, [this, paths] {
        if (const std::int64_t id = newPlaylist(); id != 0)
            addPathsToPlaylist(id, paths);
    });
    return submenu;
}

// All paths go to the database in one call, as UTF-8 strings.
void LibraryView::addPathsToPlaylist(std::int64_t playlistId, const QStringList& paths)
{
    std::vector<std::string> entries;
    entries.reserve(static_cast<std::size_t>(paths.size()));
    for (const QString& path : paths)
        entries.push_back(path.toStdString());
    if (!libraryService->database().addToPlaylist(playlistId, entries))
        emit changeFailed();
    // Entries and their counts are shown on the playlists page only; the library grid can stay as
    // it is.
    if (playlistsPage)
        refresh();
}

// Returns an empty string for a cancelled dialog and for a name of nothing but spaces; callers
// take both as "do nothing". "  Trips " comes back as "Trips".
QString LibraryView::askPlaylistName(const QString& title, const QString& text)
{
    bool ok = false;
    const QString name =
        QInputDialog::getText(this, title, translateUi(QStringLiteral("Name:")), QLineEdit::Normal, text, &ok);
    return ok ? name.trimmed() : QString();
}

// Returns the new id, or 0 when nothing was made. It does not refresh; that is left to the
// callers, which may still have entries to add.
std::int64_t LibraryView::newPlaylist()
{
    const QString name = askPlaylistName(translateUi(QStringLiteral("New playlist")), QString());
    if (name.isEmpty())
        return 0;
    const std::int64_t id = libraryService->database().createPlaylist(name.toStdString());
    if (id == 0)
        playlistNotMade(name.toStdString(), 0);
    return id;
}

// Called after a failed create or rename to find the cause by looking the name up. RENAMEDID is
// the playlist being renamed, or 0 for a new one. Renaming 7 to a name held by 4 reports the name
// as taken; if 7 itself or no playlist holds it, the refusal had another reason.
void LibraryView::playlistNotMade(const std::string& name, std::int64_t renamedId)
{
    const std::int64_t holder = libraryService->database().playlistIdByName(name);
    if (holder != 0 && holder != renamedId)
        nameTaken(this);
    else
        emit changeFailed();
}

void LibraryView::renamePlaylist()
{
    // Copied before the dialog opens, because an import that finishes meanwhile can change
    // openPlaylistId and the wrong playlist would be renamed.
    const std::int64_t id = openPlaylistId;
    if (id == 0)
        return;
    const QString name = askPlaylistName(translateUi(QStringLiteral("Rename playlist")), playlistName(id).value_or(QString()));
    if (name.isEmpty())
        return;
    if (!libraryService->database().renamePlaylist(id, name.toStdString()))
        playlistNotMade(name.toStdString(), id);
    refresh();
}

void LibraryView::deletePlaylist(std::int64_t playlistId)
{
    if (!confirmDialog(this, translateUi(QStringLiteral("Delete playlist")),
                       translateUi(QStringLiteral("The playlist will be deleted.")),
                       translateUi(QStringLiteral("The video files stay where they are.")),
                       translateUi(QStringLiteral("Delete")), true))
        return;
    // The page leaves the open playlist only once its deletion succeeded. Deleting another
    // playlist, or failing, keeps openPlaylistId.
    if (!libraryService->database().deletePlaylist(playlistId))
        emit changeFailed();
    else if (playlistId == openPlaylistId)
        openPlaylistId = 0;
    refresh();
}

void LibraryView::exportPlaylist()
{
    // Held in a copy for the same reason as in renamePlaylist(): the file dialog lets the page
    // change while it is open.
    const std::int64_t id = openPlaylistId;
    if (id == 0)
        return;
    const QString name = playlistName(id).value_or(translateUi(QStringLiteral("playlist")));
    const QString file = QFileDialog::getSaveFileName(this, translateUi(QStringLiteral("Save playlist")),
                                                      name + translateUi(QStringLiteral(".m3u8")),
                                                      translateUi(QStringLiteral("M3U8 playlist (*.m3u8)")));
    if (file.isEmpty())
        return;
    // Reads the library once for the whole export instead of asking the database for each entry.
    const ItemsByPath items = itemsByPath();
    std::vector<PlaylistFileEntry> entries;
    // Keeps the playlist's order. An entry that is not in the library is still written, with a
    // title made from its file name and a duration of 0.
    for (const std::string& path : libraryService->database().playlistEntries(id)) {
        const auto item = items.constFind(QString::fromStdString(path));
        if (item != items.constEnd())
            entries.push_back({path, item->title, item->duration});
        else
            entries.push_back({path, titleFromFileName(pathFromLibraryPath(path)), 0.0});
    }
    if (!writeM3u8(widePath(file), entries))
        infoDialog(this, translateUi(QStringLiteral("Playlist")), translateUi(QStringLiteral("The file could not be saved.")),
                   QString());
}

void LibraryView::importPlaylist()
{
    const QString file = QFileDialog::getOpenFileName(this, translateUi(QStringLiteral("Open playlist")), QString(),
                                                      translateUi(QStringLiteral("Playlists (*.m3u *.m3u8)")));
    if (file.isEmpty())
        return;
    // Drops only the last suffix: "my.mix.m3u8" gives "my.mix".
    const QString base = QFileInfo(file).completeBaseName();
    std::vector<std::string> names{base.toStdString()};
    // Makes 99 candidates in all: "mix", then "mix (2)" to "mix (99)". The two-argument arg()
    // replaces both marks in one pass, so a "%2" in the file name is not taken for the number.
    for (int n = 2; n <= 99; ++n)
        names.push_back(QStringLiteral("%1 (%2)").arg(base, QString::number(n)).toStdString());
    // A file of 100 000 lines is read and written away from the page, which answers meanwhile.
    libraryService->importPlaylist(widePath(file), std::move(names), false, this,
                                   [this](PlaylistImport imported) { showImportedPlaylist(imported); });
}

// Takes the outcome of importPlaylist() when it is ready; by then the user may have moved to
// another page.
void LibraryView::showImportedPlaylist(const PlaylistImport& imported)
{
    // The reader caps the file's size, so an oversized file reads as holding nothing.
    if (imported.outcome == PlaylistImport::Outcome::NoEntries) {
        infoDialog(this, translateUi(QStringLiteral("Playlist")), translateUi(QStringLiteral("The file has no entries.")),
                   QString());
        return;
    }
    // A playlist the library refused is said; when every name is taken nothing is.
    if (imported.outcome == PlaylistImport::Outcome::Refused)
        emit changeFailed();
    // Only a playlist that was really made has an id to open and a reason to refresh.
    if (imported.outcome != PlaylistImport::Outcome::Imported)
        return;
    // The new playlist is opened where the import was asked for: on the playlists page.
    if (playlistsPage)
        openPlaylistId = imported.id;
    refresh();
}

void LibraryView::addFolder()
{
    const QString folder = QFileDialog::getExistingDirectory(this, translateUi(QStringLiteral("Folder with videos")),
                                                             QString(), QFileDialog::ShowDirsOnly);
    if (folder.isEmpty())
        return;
    // The scan starts only when the folder was accepted; otherwise the refusal is reported and the
    // status is left alone.
    if (!libraryService->addFolder(widePath(folder))) {
        emit changeFailed();
        return;
    }
    libraryService->rescan();
    updateStatus();
}

void LibraryView::requestDeleteCurrent()
{
    const QModelIndex current = cardView->currentIndex();
    // A card in the list of playlists stands for no file: playlistCard() sets no PathRole. Cards
    // of the library and of an open playlist do have a path.
    if ((playlistsPage && openPlaylistId == 0) || !current.isValid())
        return;
    emit deleteFileRequested(current.data(PathRole).toString());
}

}  // namespace CorvelaneVideo
