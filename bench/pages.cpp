// The library pages: a library-page refresh at 2k and 10k items, the start page's refresh at 10k
// items, showing the playlists page with a playlist of 100 000 entries and opening it, and
// painting 1000 cards into a 1080p image, on a library file seeded on local disk. Offscreen; no
// peer.
#include "bench/support/Bench.h"
#include "library/database/LibraryPath.h"
#include "library/pages/CardDelegate.h"
#include "library/pages/LibraryCards.h"
#include "library/pages/LibraryView.h"
#include "library/pages/WelcomeView.h"
#include "library/service/LibraryService.h"

#include <QApplication>
#include <QImage>
#include <QListView>
#include <QPainter>
#include <QStandardItemModel>
#include <QStyleOptionViewItem>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

using namespace CorvelaneBench;
using namespace CorvelaneVideo;

namespace {

// A data folder with COUNT items under a videos folder (every tenth file on disk with a poster).
std::filesystem::path seededLibrary(int count)
{
    // The count is in the name, so the 2000 and 10000 item libraries do not share a folder.
    const auto root = std::filesystem::temp_directory_path() / ("corvelane-bench-pages-" + std::to_string(count));
    // Clears what an interrupted run left behind, which would otherwise add to the seeded items.
    std::filesystem::remove_all(root);
    std::filesystem::create_directories(root / "videos");
    std::filesystem::create_directories(root / "data");
    // Lives only as long as this function, so it is gone before the caller's service opens the
    // same file.
    LibraryDatabase db;
    std::string error;
    if (!db.open(root / "data" / "library.db", error))
        std::fprintf(stderr, "library: %s\n", error.c_str());
    db.addFolder(root / "videos");
    for (int i = 0; i < count; ++i) {
        // benchPlaylistsPage builds its entries from the same name pattern; change both together.
        const auto file = root / "videos" / ("clip " + std::to_string(i) + ".mkv");
        // With 10000 items this makes 1000 one-byte files, each with a poster of the same base
        // name. The other items exist only as database rows.
        if (i % 10 == 0) {
            std::ofstream(file) << "x";
            QImage poster(64, 36, QImage::Format_RGB32);
            poster.fill(Qt::darkCyan);
            poster.save(QString::fromStdString((root / "videos" / ("clip " + std::to_string(i) + ".jpg")).string()));
        }
        LibraryItem item;
        item.path = libraryPath(file);
        item.title = "clip " + std::to_string(i);
        item.size = 1000 + i;
        item.added = i;
        item.duration = 60 + i;
        item.width = 1920;
        item.height = 1080;
        item.vcodec = "h264";
        db.upsertItem(item);
        // A third of the items are partly watched. Durations start at 60 s, so a position of 30 s
        // is at most halfway.
        if (i % 3 == 0)
            db.savePlayState(file, 30, item.duration);
        if (i % 7 == 0)
            db.setFavorite(file, true);
    }
    // The caller removes the folder when it is done.
    return root;
}

void benchRefreshes(int count, bool startPage)
{
    const auto root = seededLibrary(count);
    LibraryService service;
    QString error;
    service.open(QString::fromStdString((root / "data").string()), error);
    LibraryView view(&service);
    // The view is built outside the timing, so only refresh() counts.
    const double page = bestSeconds(5, [&] { view.refresh(); });
    const std::string name = "library page refresh, " + std::to_string(count) + " items";
    // The larger library's time is printed for information only, without the 100 that goes with
    // the smaller one.
    if (count <= 2000)
        printFigure(name, page * 1000, "ms", 100);
    else
        std::printf("%s: %.4g ms\n", name.c_str(), page * 1000);
    if (startPage) {
        WelcomeView start;
        start.setService(&service);
        const double home = bestSeconds(5, [&] { start.refresh(); });
        printFigure("start page refresh, " + std::to_string(count) + " items", home * 1000, "ms", 100);
    }
    std::filesystem::remove_all(root);
}

// Each visit from the library page, until the page is painted: the list of playlists, then the
// playlist opened.
void benchPlaylistsPage()
{
    const auto root = seededLibrary(10000);
    {
        // Scoped so that this handle is gone before the service opens the library.
        LibraryDatabase db;
        std::string error;
        db.open(root / "data" / "library.db", error);
        std::vector<std::string> entries;
        // Of the 100000 entries, 10000 are named "clip", and only the 1000 of those below 10000
        // match seeded items. The rest name paths the library does not hold.
        for (int i = 0; i < 100000; ++i) {
            const std::string name = (i % 10 == 0 ? "clip " : "elsewhere ") + std::to_string(i) + ".mkv";
            entries.push_back(libraryPath(root / "videos" / name));
        }
        db.replacePlaylistEntries(db.createPlaylist("one hundred thousand"), entries);
    }
    LibraryService service;
    QString error;
    service.open(QString::fromStdString((root / "data").string()), error);
    LibraryView view(&service);
    view.resize(1200, 800);
    view.show();
    // Lets the first show and layout happen before anything is timed.
    QApplication::processEvents();
    auto* cards = view.findChild<QListView*>();
    double list = 1e300;
    double open = 1e300;
    for (int run = 0; run < 5; ++run) {
        // Goes back to the library page untimed, so that each round is a real change of page.
        view.setMode(LibraryView::All);
        QApplication::processEvents();
        // Timed once per round, because repeating the call without leaving the page would not be
        // another visit. The lowest of the five rounds is kept.
        list = std::min(list, bestSeconds(1, [&] {
            view.setMode(LibraryView::Playlists);
            QApplication::processEvents();
            // grab() renders the widget at once, so painting falls inside the timed part.
            view.grab();
        }));
        open = std::min(open, bestSeconds(1, [&] {
            // Stands in for the user opening the first card. It relies on the step before having
            // left the view on the list of playlists.
            emit cards->activated(cards->model()->index(0, 0));
            QApplication::processEvents();
            view.grab();
        }));
    }
    printFigure("playlists page show, one playlist of 100000 entries", list * 1000, "ms", 100);
    printFigure("playlist of 100000 entries opened", open * 1000, "ms", 100);
    std::filesystem::remove_all(root);
}

void benchPainting()
{
    const auto poster = std::filesystem::temp_directory_path() / "corvelane-bench-card.png";
    QImage picture(640, 360, QImage::Format_RGB32);
    picture.fill(Qt::darkRed);
    picture.save(QString::fromStdString(poster.string()));
    QStandardItemModel model;
    for (int i = 0; i < 4; ++i) {
        auto* card = new QStandardItem;
        card->setData(QStringLiteral("A title of a video %1").arg(i), TitleRole);
        card->setData(QStringLiteral("1:02:03"), BadgeRole);
        card->setData(QStringLiteral("H.264 · 1080p"), DetailRole);
        card->setData(0.4, ProgressRole);
        // Cards 1 and 3 have a thumbnail, 0 and 2 an empty path, so both ways of painting are
        // measured.
        card->setData(i % 2 ? QString::fromStdString(poster.string()) : QString(), ThumbnailRole);
        card->setData(i == 3, FavoriteRole);
        model.appendRow(card);
    }
    CardDelegate delegate;
    QImage target(1920, 1080, QImage::Format_ARGB32_Premultiplied);
    QStyleOptionViewItem option;
    option.font = QApplication::font();
    const double seconds = bestSeconds(3, [&] {
        QPainter painter(&target);
        for (int i = 0; i < 1000; ++i) {
            // Seven columns by four rows: the last cell ends at 6 * 258 + 256 = 1804 across and 3
            // * 222 + 220 = 886 down, inside the image. Card 28 starts over at the first cell and
            // paints over card 0.
            option.rect = QRect((i % 7) * 258, ((i / 7) % 4) * 222, 256, 220);
            delegate.paint(&painter, option, model.index(i % 4, 0));
        }
    });
    // The first 1000 turns seconds into milliseconds, the second is the number of cards painted; a
    // change of the loop's count must change the latter.
    printFigure("card painting at 1080p", seconds * 1000 / 1000, "ms per card", 0.3);
    std::filesystem::remove(poster);
}

}  // namespace

int main(int argc, char** argv)
{
    // Has to come before QApplication, which picks its platform plugin when constructed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchRefreshes(2000, false);
    benchRefreshes(10000, true);
    benchPlaylistsPage();
    benchPainting();
    return 0;
}
