// The video menu on the picture and its favourites and playlist entries for the open file.
#include "window/main/MainWindow.h"

#include "i18n/Translate.h"
#include "library/database/LibraryPath.h"
#include "library/pages/LibraryView.h"
#include "library/service/LibraryService.h"
#include "platform/text/Paths.h"
#include "window/main/PlayerTables.h"
#include "ui/texts/TimeTexts.h"

#include <QInputDialog>
#include <QMenu>

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>

namespace CorvelaneVideo {

namespace {

constexpr int kOsdMs = 1800;
constexpr std::array<int, 5> kSeekSteps{5, 10, 15, 30, 60};

struct SheetGrid {
    int columns;
    int rows;
};

// Columns by rows, giving sheets of 12, 24 and 40 frames.
constexpr std::array<SheetGrid, 3> kSheetGrids{{{3, 4}, {4, 6}, {5, 8}}};

// The menu texts hold characters outside ASCII, such as "…" and "×", so the bytes are read as
// UTF-8.
QString ui(const char* text) { return translateUi(QString::fromUtf8(text)); }

// The last chapter whose start is at or before the position (with a 50 ms allowance), else the first.
std::size_t currentChapter(const std::vector<ChapterInfo>& chapters, double position)
{
    // Starting at 0 makes the first chapter the answer for a position before any start. An empty
    // list gives 0 as well, so the caller must rule that out before using it as an index.
    std::size_t current = 0;
    // The last match wins, which relies on chapters being sorted by start. With starts at 0, 60
    // and 120, position 59.96 gives index 1, since 60 <= 60.01.
    for (std::size_t i = 0; i < chapters.size(); ++i)
        if (chapters[i].start <= position + 0.05)
            current = i;
    return current;
}

}  // namespace

// Adds nothing at all when no media is open or it has no chapters, so the menu never shows an
// empty submenu.
void MainWindow::addChapterMenu(QMenu& menu)
{
    const std::vector<ChapterInfo>& chapters = controller->mediaInfo.chapters;
    if (chapters.empty() || controller->state == PlaybackController::Closed)
        return;
    QMenu* sub = menu.addMenu(ui("Chapters"));
    const std::size_t current = currentChapter(chapters, controller->position());
    for (std::size_t i = 0; i < chapters.size(); ++i) {
        const ChapterInfo& chapter = chapters[i];
        // Untitled chapters are numbered from 1, so index 0 reads "Chapter 1".
        const QString title = chapter.title.empty() ? ui("Chapter %1").arg(i + 1) : QString::fromStdString(chapter.title);
        // Title and time go in through one arg call, which fills both places in a single pass; a
        // title that itself contains "%2" is left as it is.
        QAction* action = sub->addAction(ui("%1   %2").arg(title, formatTime(chapter.start)));
        action->setCheckable(true);
        action->setChecked(i == current);
        // The start is copied into the handler, because a reference to the chapter would dangle if
        // the chapter list were replaced while the menu is open.
        const double start = chapter.start;
        connect(action, &QAction::triggered, sub, [this, start] { controller->seek(start); });
    }
}

// Builds a new menu at each call, so the check marks and the file entries show the state at that
// moment. The menu lives on the stack and owns its submenus; the connections use them as context
// and end with them.
void MainWindow::showVideoMenu(const QPoint& globalPoint)
{
    QMenu menu(this);
    addChapterMenu(menu);
    QMenu* speeds = menu.addMenu(ui("Speed"));
    addSpeedEntries(*speeds);
    QMenu* steps = menu.addMenu(ui("Seek step (arrow keys)"));
    for (const int step : kSeekSteps) {
        QAction* action = steps->addAction(ui("%1 s").arg(step));
        action->setCheckable(true);
        // If seekStep is none of the five offered values, no entry is checked.
        action->setChecked(step == seekStep);
        connect(action, &QAction::triggered, steps, [this, step] { setSeekStep(step); });
    }
    QMenu* sync = menu.addMenu(ui("Sound sync"));
    // The shift is in seconds, 0.05 for the 50 ms in the text; a negative value makes the sound
    // earlier.
    connect(sync->addAction(ui("Sound earlier by 50 ms  (J)")), &QAction::triggered, sync, [this] { shiftSoundDelay(-0.05); });
    connect(sync->addAction(ui("Sound later by 50 ms  (K)")), &QAction::triggered, sync, [this] { shiftSoundDelay(0.05); });
    connect(sync->addAction(ui("Reset")), &QAction::triggered, sync, [this] {
        controller->soundOffset = 0.0;
        showMessage(ui("Sound: 0 ms"), kOsdMs);
    });
    menu.addSeparator();
    connect(menu.addAction(ui("Previous frame  (,)")), &QAction::triggered, &menu, [this] { controller->stepFrame(-1); });
    connect(menu.addAction(ui("Next frame  (.)")), &QAction::triggered, &menu, [this] { controller->stepFrame(1); });
    connect(menu.addAction(ui("Frame snapshot  (P)")), &QAction::triggered, &menu, [this] { makeSnapshot(); });
    connect(menu.addAction(ui("Subtitle style…")), &QAction::triggered, &menu, [this] { toggleSubtitlePanel(); });
    // These entries act on the open file and are left out when there is none; addPlaylistMenu
    // relies on this check for a path that is not empty.
    if (!currentPath.empty()) {
        addPlaylistMenu(menu);
        const QString path = QString::fromStdWString(currentPath);
        connect(menu.addAction(ui("Copy full file path")), &QAction::triggered, &menu, [this] { copyFilePath(); });
        connect(menu.addAction(ui("Show in folder")), &QAction::triggered, &menu, [this] { showInFolder(); });
        // Deletion uses the path taken when the menu was built, so it hits the file the menu was
        // opened for even if another has been opened since. The two entries above capture no path
        // of their own.
        connect(menu.addAction(ui("Delete this file from disk…")), &QAction::triggered, &menu, [this, path] { deleteFromDisk(path); });
    }
    menu.addSeparator();
    connect(menu.addAction(ui("Trim and extract audio without re-encoding…")), &QAction::triggered, &menu, [this] { showTrim(); });
    connect(menu.addAction(ui("Multi-View (several videos at once)…")), &QAction::triggered, &menu, [this] { showMultiView(); });
    connect(menu.addAction(ui("Converter (H.264 + AAC, audio)…")), &QAction::triggered, &menu, [this] { showConverter(); });
    connect(menu.addAction(ui("Video analyzer…  (D)")), &QAction::triggered, &menu, [this] { showAnalyzer(); });
    QMenu* sheets = menu.addMenu(ui("Contact sheet"));
    for (const SheetGrid grid : kSheetGrids) {
        // The first grid reads "3 × 4  (12 frames)"; the product equals the total makeContactSheet
        // shows in its first message.
        QAction* action = sheets->addAction(ui("%1 × %2  (%3 frames)").arg(grid.columns).arg(grid.rows).arg(grid.columns * grid.rows));
        connect(action, &QAction::triggered, sheets, [this, grid] { makeContactSheet(grid.columns, grid.rows); });
    }
    menu.addSeparator();
    QAction* onTop = menu.addAction(ui("Always on top  (T)"));
    onTop->setCheckable(true);
    onTop->setChecked(alwaysOnTop);
    // The handler flips the member rather than reading the action's own mark; the mark is set
    // afresh from the member when the menu is next built.
    connect(onTop, &QAction::triggered, &menu, [this] { setAlwaysOnTop(!alwaysOnTop); });
    // Blocks until the menu closes, which keeps the menu and its handlers' context alive while a
    // choice is made.
    menu.exec(globalPoint);
}

// The favourites entry appears only for a file the library already holds, while the playlist
// submenu is added either way.
void MainWindow::addPlaylistMenu(QMenu& menu)
{
    const std::filesystem::path path = platform::pathFromWide(currentPath);
    if (const std::optional<LibraryItem> item = library->itemByPath(path)) {
        // The state is read once, so the entry's text, the value written and the message agree: an
        // entry that says "Remove" writes false.
        const bool favourite = item->favorite;
        QAction* action = menu.addAction(favourite ? ui("Remove from favorites") : ui("Add to favorites"));
        connect(action, &QAction::triggered, &menu, [this, path, favourite] {
            if (!library->database().setFavorite(path, !favourite)) {
                reportLibraryChangeFailed();
                return;
            }
            libraryView->refresh();
            showMessage(favourite ? ui("Removed from favorites") : ui("Added to favorites"), kOsdMs);
        });
    }
    QMenu* sub = menu.addMenu(ui("Add to playlist"));
    // Playlists are given the library's own text form of the path, while the item lookup and
    // setFavorite take the filesystem path.
    const std::string key = libraryPath(path);
    for (const PlaylistInfo& playlist : library->database().playlists()) {
        const std::int64_t id = playlist.id;
        connect(sub->addAction(QString::fromStdString(playlist.name)), &QAction::triggered, sub,
                [this, id, key] { addToPlaylist(id, key); });
    }
    // The separator is needed only when at least one playlist was listed above it.
    if (!sub->isEmpty())
        sub->addSeparator();
    connect(sub->addAction(ui("New playlist…")), &QAction::triggered, sub, [this, key] { newPlaylistWithCurrent(key); });
}

void MainWindow::addToPlaylist(std::int64_t id, const std::string& path)
{
    LibraryDatabase& database = library->database();
    if (!database.addToPlaylist(id, {path})) {
        reportLibraryChangeFailed();
        return;
    }
    // playQueue is a separate list of the playlist's entries, so it is read again when that
    // playlist is the one playing. This has to come before updateNeighbours: with the last entry
    // playing, the file just added can then become the next one.
    if (id == playQueuePlaylist)
        playQueue = database.playlistEntries(id);
    showMessage(ui("Added to the playlist"), kOsdMs);
    // The playlist being played may now hold a next file.
    updateNeighbours();
}

void MainWindow::newPlaylistWithCurrent(const std::string& path)
{
    bool accepted = false;
    // Trimming comes before the test, so a name of spaces alone counts as empty and is dropped
    // like a cancelled dialog.
    const QString name =
        QInputDialog::getText(this, ui("New playlist"), ui("Name:"), QLineEdit::Normal, QString(), &accepted).trimmed();
    if (!accepted || name.isEmpty())
        return;
    LibraryDatabase& database = library->database();
    const std::int64_t id = database.createPlaylist(name.toStdString());
    // An id of 0 means nothing was created. Only then is the name looked up, to tell a duplicate
    // name from another database failure, as each has its own message.
    if (id == 0) {
        if (database.playlistIdByName(name.toStdString()) != 0)
            showMessage(ui("A playlist with this name already exists"), kOsdMs);
        else
            reportLibraryChangeFailed();
        return;
    }
    if (!database.addToPlaylist(id, {path})) {
        reportLibraryChangeFailed();
        return;
    }
    showMessage(ui("Playlist created"), kOsdMs);
}

}  // namespace CorvelaneVideo
