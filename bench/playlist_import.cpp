// Importing a playlist file of 100 000 lines from the window, as opening it does: from the open
// until the new playlist plays its first file, against reading the file with readM3u and writing
// the same rows in one transaction by a bare SQLite loop on the same library file. Offscreen, on
// virtual sound endpoints.
#include "bench/support/Bench.h"
#include "bench/window_support/BenchApplication.h"
#include "library/playlists/M3uFiles.h"
#include "platform/audio/VirtualEndpoints.h"
#include "window/main/MainWindow.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QSettings>

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

using namespace CorvelaneBench;
namespace fs = std::filesystem;

namespace {

constexpr int kRuns = 3;
constexpr int kLines = 100000;

// The bare loop: the file read as the window reads it, then one transaction with a playlist row
// and one prepared insert stepped per entry.
void bareImport(const fs::path& library, const fs::path& list, int run)
{
    const std::vector<std::string> entries = CorvelaneVideo::readM3u(list);
    sqlite3* db = nullptr;
    sqlite3_open_v2(library.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_FULLMUTEX, nullptr);
    sqlite3_busy_timeout(db, 3000);
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    const std::string name = "peer " + std::to_string(run);
    sqlite3_stmt* playlist = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO playlists(name, created) VALUES(?1, 1)", -1, &playlist, nullptr);
    sqlite3_bind_text(playlist, 1, name.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_step(playlist);
    sqlite3_finalize(playlist);
    const sqlite3_int64 id = sqlite3_last_insert_rowid(db);
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO playlist_items(playlist_id, position, path) VALUES(?1, ?2, ?3)", -1, &insert,
                       nullptr);
    for (std::size_t i = 0; i < entries.size(); ++i) {
        sqlite3_reset(insert);
        sqlite3_bind_int64(insert, 1, id);
        sqlite3_bind_int64(insert, 2, static_cast<sqlite3_int64>(i));
        sqlite3_bind_text(insert, 3, entries[i].c_str(), static_cast<int>(entries[i].size()), SQLITE_TRANSIENT);
        sqlite3_step(insert);
    }
    sqlite3_finalize(insert);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(db);
}

// From the open until the window plays the new playlist; -1 when it never did.
double windowImport(CorvelaneVideo::MainWindow& window, const fs::path& list)
{
    const qint64 before = window.playQueuePlaylist;
    QElapsedTimer clock;
    clock.start();
    window.openFile(QString::fromStdString(list.string()));
    while (window.playQueuePlaylist == before && clock.elapsed() < 60000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    if (window.playQueue.size() != kLines)
        return -1;
    return clock.nsecsElapsed() / 1e9;
}

}  // namespace

int main(int argc, char** argv)
{
    const fs::path root = mediaDir() / "playlist-import";
    useOffscreenBenchFolders(root);
    QApplication app(argc, argv);
    prepareWindowBenchApplication(app);
    QSettings().clear();
    installBenchSpeakers();

    // The first line a clip on disk, the others files of a library elsewhere.
    const fs::path clip = makeInput("playlist-import-clip.mkv",
                                    "ffmpeg -nostdin -y -f lavfi -i testsrc2=s=320x180:r=25:d=2 -c:v libx264 "
                                    "-preset ultrafast \"$OUT\"");
    const fs::path list = root / "big.m3u";
    {
        std::ofstream out(list, std::ios::binary);
        out << "#EXTM3U\n" << clip.string() << "\n";
        for (int i = 1; i < kLines; ++i)
            out << "#EXTINF:100,Clip " << i << "\n/films/folder " << i % 97 << "/clip " << i << ".mkv\n";
    }

    double ours = 1e300;
    double theirs = 1e300;
    {
        CorvelaneVideo::MainWindow window;
        window.show();
        QCoreApplication::processEvents();
        for (int run = 0; run < kRuns; ++run) {
            const double seconds = windowImport(window, list);
            if (seconds < 0)
                std::fprintf(stderr, "bench: the window did not play the imported playlist\n");
            else
                ours = std::min(ours, seconds);
            theirs = std::min(theirs, bestSeconds(1, [&] { bareImport(root / "data" / "library.db", list, run); }));
        }
    }
    printRatio("playlist-import-100k-from-window-time", ours, "readM3u-and-bare-transaction", theirs, "s");
    win::virtualaudio::uninstall();
    return 0;
}
