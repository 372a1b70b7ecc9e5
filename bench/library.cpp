// The media library against bare loops over the same work: reading 50k items, rewriting a 10k
// playlist, the first scan of 3000 nested clips and an unchanged rescan, and one thumbnail.
#include "bench/support/Bench.h"
#include "library/database/LibraryDatabase.h"
#include "library/scan/FolderScan.h"
#include "library/service/Thumbnail.h"
#include "platform/text/Paths.h"

#include <sqlite3.h>
#include <sys/statfs.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

namespace {

using namespace CorvelaneVideo;
using namespace CorvelaneBench;
namespace fs = std::filesystem;

// Sets up a folder and a database for each database measurement, times the library call there,
// times hand-written SQLite or libav code on equal work, and prints the two as a ratio. The raw
// helpers create no tables, so a LibraryDatabase has to open a file before rawOpen's connection
// can insert into it. The measurements share no databases and could run in another order. Timed
// figures are the best of this many runs.
constexpr int runs = 3;

// Deletes whatever an earlier run left, so inserts start from an empty database and file copies
// meet no existing target. The name must not be empty, because the path would then be the media
// folder itself and all of it would be removed.
fs::path freshFolder(const std::string& name)
{
    const fs::path folder = mediaDir() / name;
    fs::remove_all(folder);
    fs::create_directories(folder);
    return folder;
}

// Ends the process with status 1 when the database cannot be opened, so callers carry on without
// checking and can rely on an open database.
void openOrDie(LibraryDatabase& db, const fs::path& path)
{
    std::string error;
    if (!db.open(path, error)) {
        std::fprintf(stderr, "bench: %s\n", error.c_str());
        std::exit(1);
    }
}

// Opens a plain connection that the caller must close with sqlite3_close. A missing file is
// created, but empty and without tables. The busy timeout makes a statement wait up to 3000 ms for
// a lock, which matters in benchQuery, where the library keeps its own connection to the same
// file.
sqlite3* rawOpen(const fs::path& path)
{
    sqlite3* db = nullptr;
    sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX, nullptr);
    sqlite3_busy_timeout(db, 3000);
    return db;
}

void rawExec(sqlite3* db, const std::string& sql)
{
    sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr);
}

// The bare loop: the same SELECT stepped into the same records, no filtering or sorting.
std::vector<LibraryItem> bareRead(const fs::path& path)
{
    sqlite3* db = rawOpen(path);
    sqlite3_stmt* st = nullptr;
    // The column order here fixes the indexes used below, from 0 for id to 16 for favorite. A
    // column added in the middle shifts each index after it.
    sqlite3_prepare_v2(db,
                       "SELECT id, path, title, size, mtime, added, last_played, duration, width, height, vcodec, "
                       "last_position, play_count, audio_stream, subtitle_track, has_thumb, favorite FROM items",
                       -1, &st, nullptr);
    std::vector<LibraryItem> items;
    // A NULL column yields a null pointer and becomes an empty string. The text is fetched before
    // its byte count, so the count belongs to the UTF-8 form, and it is copied because SQLite's
    // pointer lasts only until the next step.
    auto text = [&](int c) {
        const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(st, c));
        return t ? std::string(t, static_cast<std::size_t>(sqlite3_column_bytes(st, c))) : std::string();
    };
    while (sqlite3_step(st) == SQLITE_ROW) {
        LibraryItem item;
        item.id = sqlite3_column_int64(st, 0);
        item.path = text(1);
        item.title = text(2);
        item.size = sqlite3_column_int64(st, 3);
        item.mtime = sqlite3_column_int64(st, 4);
        item.added = sqlite3_column_int64(st, 5);
        item.last_played = sqlite3_column_int64(st, 6);
        item.duration = sqlite3_column_double(st, 7);
        item.width = sqlite3_column_int(st, 8);
        item.height = sqlite3_column_int(st, 9);
        item.vcodec = text(10);
        item.last_position = sqlite3_column_double(st, 11);
        item.play_count = sqlite3_column_int(st, 12);
        item.audio_stream = sqlite3_column_int(st, 13);
        item.subtitle_track = sqlite3_column_int(st, 14);
        item.has_thumb = sqlite3_column_int64(st, 15) != 0;
        item.favorite = sqlite3_column_int64(st, 16) != 0;
        items.push_back(std::move(item));
    }
    sqlite3_finalize(st);
    sqlite3_close(db);
    return items;
}

// Fills the table through a second connection while the library's stays open, then times full
// reads by both. The bare side opens and closes its connection inside the timed call, whereas the
// library's is already open.
void benchQuery()
{
    const fs::path folder = freshFolder("library-query");
    LibraryDatabase db;
    openOrDie(db, folder / "library.db");
    sqlite3* raw = rawOpen(folder / "library.db");
    // One transaction spans the 50000 inserts; without it each insert would commit by itself and
    // the setup would take far longer.
    rawExec(raw, "BEGIN");
    for (int i = 0; i < 50000; ++i) {
        // The titles come out shuffled but unique, since 7919 shares no factor with 50000: row 1
        // gets 7919 and row 7 gets 55433 % 50000 = 5433. The title sort below therefore has real
        // work to do. The paths spread over 97 folders, so row 100 lands in folder 3.
        rawExec(raw, "INSERT INTO items(path, title, size, mtime, duration, width, height, vcodec) VALUES('/videos/"
                         "folder " + std::to_string(i % 97) + "/clip " + std::to_string(i) + ".mkv', 'Clip " +
                         std::to_string((i * 7919) % 50000) + " of the series', 123456789, 13300000000, 1234.5, "
                         "1920, 1080, 'h264')");
    }
    rawExec(raw, "COMMIT");
    sqlite3_close(raw);
    std::size_t count = 0;
    // The sort argument 99 is the unsorted case, as in the second pairing below, where 0 gives the
    // title sort. That keeps this figure comparable with a loop that does not sort.
    const double ours = bestSeconds(runs, [&] { count = db.queryItems("", 99, 0).size(); });
    const double theirs = bestSeconds(runs, [&] { count += bareRead(folder / "library.db").size(); });
    printRatio("library-query-50k-time", ours, "bare-sqlite-loop", theirs, "s");
    // The sort's own cost: the same query unsorted is its peer, run beside it (goal 1.3).
    double sorted = 1e300;
    double unsorted = 1e300;
    // Single runs of the two queries alternate, so a slow spell of the machine falls on both
    // rather than on one. The 1e300 starting values lose to the first real time.
    for (int run = 0; run < runs; ++run) {
        sorted = std::min(sorted, bestSeconds(1, [&] { count += db.queryItems("", 0, 0).size(); }));
        unsorted = std::min(unsorted, bestSeconds(1, [&] { count += db.queryItems("", 99, 0).size(); }));
    }
    printRatio("library-query-50k-title-sort-time", sorted * 1000.0, "unsorted-query", unsorted * 1000.0, "ms");
}

// Times the library replacing a whole playlist, then closes it so that the raw connection has the
// file to itself for the same delete and inserts.
void benchPlaylist()
{
    const fs::path folder = freshFolder("library-playlist");
    LibraryDatabase db;
    openOrDie(db, folder / "library.db");
    std::vector<std::string> paths;
    for (int i = 0; i < 10000; ++i)
        paths.push_back("/videos/folder/clip " + std::to_string(i) + ".mkv");
    const std::int64_t id = db.createPlaylist("bench");
    const double ours = bestSeconds(runs, [&] { db.replacePlaylistEntries(id, paths); });
    db.close();
    sqlite3* raw = rawOpen(folder / "library.db");
    const double theirs = bestSeconds(runs, [&] {
        rawExec(raw, "BEGIN");
        sqlite3_stmt* del = nullptr;
        sqlite3_prepare_v2(raw, "DELETE FROM playlist_items WHERE playlist_id = ?1", -1, &del, nullptr);
        // The peer writes under the id after the library's playlist, so its rows stay apart from
        // those just written. Its first run finds nothing to delete, while later ones remove the
        // 10000 rows of the run before.
        sqlite3_bind_int64(del, 1, id + 1);
        sqlite3_step(del);
        sqlite3_finalize(del);
        // The insert is prepared and finalized for each row, so the peer's time includes compiling
        // the same SQL 10000 times.
        for (std::size_t i = 0; i < paths.size(); ++i) {
            sqlite3_stmt* ins = nullptr;
            sqlite3_prepare_v2(raw, "INSERT INTO playlist_items(playlist_id, position, path) VALUES(?1, ?2, ?3)", -1,
                               &ins, nullptr);
            sqlite3_bind_int64(ins, 1, id + 1);
            sqlite3_bind_int64(ins, 2, static_cast<sqlite3_int64>(i));
            sqlite3_bind_text(ins, 3, paths[i].c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_step(ins);
            sqlite3_finalize(ins);
        }
        rawExec(raw, "COMMIT");
    });
    sqlite3_close(raw);
    printRatio("library-playlist-10k-rewrite-time", ours, "bare-transaction-loop", theirs, "s");
}

// The peer of the first scan: open and read stream information in process, then the same
// autocommitted insert per file.
void bareFirstScan(const std::vector<fs::path>& files, const fs::path& dbPath)
{
    sqlite3* raw = rawOpen(dbPath);
    for (const fs::path& file : files) {
        AVFormatContext* context = nullptr;
        // On failure avformat_open_input frees the context itself, so skipping the file leaves
        // nothing to close.
        if (avformat_open_input(&context, file.c_str(), nullptr, nullptr) < 0)
            continue;
        avformat_find_stream_info(context, nullptr);
        sqlite3_stmt* ins = nullptr;
        // No transaction is open here, so each insert commits on its own and its cost depends on
        // the file system under the database.
        sqlite3_prepare_v2(raw, "INSERT INTO items(path, title, size, mtime, added, duration, width, height, vcodec) "
                                "VALUES(?1,?2,?3,?4,?5,?6,?7,?8,?9)",
                           -1, &ins, nullptr);
        sqlite3_bind_text(ins, 1, file.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(ins, 2, file.stem().c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_int64(ins, 3, static_cast<sqlite3_int64>(fs::file_size(file)));
        sqlite3_bind_int64(ins, 4, 1);
        sqlite3_bind_int64(ins, 5, 1);
        // The container duration counts in units of 1/AV_TIME_BASE second, so 1000000 is stored as
        // 1.0.
        sqlite3_bind_double(ins, 6, static_cast<double>(context->duration) / AV_TIME_BASE);
        // Stream 0 is the picture because the scanned clip is generated with a single video
        // stream. A file without streams gets a size of 0 by 0.
        sqlite3_bind_int(ins, 7, context->nb_streams ? context->streams[0]->codecpar->width : 0);
        sqlite3_bind_int(ins, 8, context->nb_streams ? context->streams[0]->codecpar->height : 0);
        sqlite3_bind_text(ins, 9, "h264", -1, SQLITE_TRANSIENT);
        sqlite3_step(ins);
        sqlite3_finalize(ins);
        avformat_close_input(&context);
    }
    sqlite3_close(raw);
}

// The result becomes part of the printed figure's name, such as library-first-scan-3000-ext4-time,
// which keeps times from different file systems apart. A type not listed here appears as its
// hexadecimal number, and a failed statfs gives "unknown".
std::string fileSystemOf(const fs::path& path)
{
    struct statfs info {};
    if (statfs(path.c_str(), &info) != 0)
        return "unknown";
    switch (static_cast<unsigned long>(info.f_type)) {
    case 0xEF53:
        return "ext4";
    case 0x01021994:
        return "tmpfs";
    case 0x794C7630:
        return "overlayfs";
    case 0x58465342:
        return "xfs";
    case 0x9123683E:
        return "btrfs";
    default: {
        char hex[32];
        std::snprintf(hex, sizeof hex, "0x%lx", static_cast<unsigned long>(info.f_type));
        return hex;
    }
    }
}

void benchScan(const fs::path& clip)
{
    const fs::path folder = freshFolder("library-scan");
    const fs::path videos = folder / "videos";
    std::vector<fs::path> files;
    // Since 30 and 7 share no factor, the clips spread over 210 folders of 14 or 15 files each.
    // Clip 100, for example, goes to d10/e2.
    for (int i = 0; i < 3000; ++i) {
        const fs::path file = videos / ("d" + std::to_string(i % 30)) / ("e" + std::to_string(i % 7)) /
                              ("clip " + std::to_string(i) + ".mkv");
        fs::create_directories(file.parent_path());
        fs::copy_file(clip, file);
        files.push_back(file);
    }
    double ours = 1e300;
    double theirs = 1e300;
    double rescan = 1e300;
    ScanResult result;
    for (int run = 0; run < runs; ++run) {
        // Removing the database makes the next scan a first scan again. The rescan has to follow
        // it on the same open database, or there would be no stored items to find unchanged.
        fs::remove(folder / "library.db");
        LibraryDatabase db;
        openOrDie(db, folder / "library.db");
        ours = std::min(ours, bestSeconds(1, [&] { result = scanFolder(db, videos, nullptr); }));
        rescan = std::min(rescan, bestSeconds(1, [&] { result = scanFolder(db, videos, nullptr); }));
        db.close();
        fs::remove(folder / "peer.db");
        // Opening and closing the library on the peer's file creates the tables that bareFirstScan
        // inserts into, and does so outside the timed part.
        LibraryDatabase schema;
        openOrDie(schema, folder / "peer.db");
        schema.close();
        theirs = std::min(theirs, bestSeconds(1, [&] { bareFirstScan(files, folder / "peer.db"); }));
    }
    // The result left here is that of the last rescan. Any other count means the rescan figure did
    // not measure 3000 unchanged files; the figures are still printed after the warning.
    if (result.unchanged != 3000)
        std::fprintf(stderr, "bench: the rescan found %d unchanged\n", result.unchanged);
    printRatio("library-first-scan-3000-" + fileSystemOf(videos) + "-time", ours, "libavformat-probe-insert-loop",
               theirs, "s");
    // The peer prints the size and modification time of each entry, so it has to walk the same
    // tree and stat each file, with no database involved.
    const double find = bestCommandSeconds(runs, "find " + quote(videos.string()) + " -printf '%s %T@\\n' >/dev/null");
    printRatio("library-rescan-3000-unchanged-time", rescan, "find-printf", find, "s");
}

// The peer of a thumbnail: open, seek, decode up to the target picture and scale it, in process.
bool bareThumbnail(const fs::path& file, double target)
{
    AVFormatContext* context = nullptr;
    if (avformat_open_input(&context, file.c_str(), nullptr, nullptr) < 0)
        return false;
    avformat_find_stream_info(context, nullptr);
    const int index = av_find_best_stream(context, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    AVStream* stream = context->streams[index];
    const AVCodec* codec = avcodec_find_decoder(stream->codecpar->codec_id);
    AVCodecContext* decoder = avcodec_alloc_context3(codec);
    avcodec_parameters_to_context(decoder, stream->codecpar);
    avcodec_open2(decoder, codec, nullptr);
    // Converts seconds to stream ticks: with a time base of 1/1000, 9 s becomes 9000.
    const std::int64_t wanted = static_cast<std::int64_t>(target / av_q2d(stream->time_base));
    // Seeking backward lands on a key frame at or before the target, from which the decoder can
    // start. Frames before the target must still be decoded, then dropped by the pts test below.
    // With key frames at most 250 frames apart at 25 a second, a target of 9 s costs up to 225
    // such frames.
    av_seek_frame(context, index, wanted, AVSEEK_FLAG_BACKWARD);
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    bool done = false;
    while (!done && av_read_frame(context, packet) >= 0) {
        if (packet->stream_index == index && avcodec_send_packet(decoder, packet) >= 0) {
            while (!done && avcodec_receive_frame(decoder, frame) >= 0) {
                if (frame->pts < wanted)
                    continue;
                // BGRA takes four bytes a pixel, so a row is 1280 bytes and the picture 230400.
                // The buffer and the scaler are set up inside the timed call.
                std::vector<std::uint8_t> pixels(320 * 180 * 4);
                std::uint8_t* planes[1] = {pixels.data()};
                const int strides[1] = {320 * 4};
                SwsContext* scale = sws_getContext(frame->width, frame->height, static_cast<AVPixelFormat>(frame->format),
                                                   320, 180, AV_PIX_FMT_BGRA, SWS_BILINEAR, nullptr, nullptr, nullptr);
                sws_scale(scale, frame->data, frame->linesize, 0, frame->height, planes, strides);
                sws_freeContext(scale);
                done = true;
            }
        }
        // Releases the packet's data before the next read reuses it, including packets of other
        // streams that were not sent to the decoder.
        av_packet_unref(packet);
    }
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&decoder);
    avformat_close_input(&context);
    return done;
}

// Key frames up to ten seconds apart make decoding forward from the seek point a large part of the
// work.
void benchThumbnail()
{
    const fs::path clip = makeInput("library-thumb.mkv",
                                    "ffmpeg -nostdin -y -f lavfi -i testsrc2=s=1920x1080:r=25:d=30 -c:v libx264 "
                                    "-preset veryfast -g 250 \"$OUT\"");
    QImage image;
    const double ours = bestSeconds(runs, [&] { grabThumbnail(clip, 30.0, 320, 180, image, nullptr); });
    const double theirs = bestSeconds(runs, [&] { bareThumbnail(clip, 9.0); });
    printRatio("library-thumbnail-1080p-time", ours, "ffmpeg-seek-decode-scale-loop", theirs, "s");
}

}  // namespace

int main()
{
    benchQuery();
    benchPlaylist();
    // The tiny one-second clip keeps 3000 copies small, so opening files and writing rows weigh
    // more than reading media data.
    benchScan(makeInput("library-clip.mkv", "ffmpeg -nostdin -y -f lavfi -i testsrc2=s=64x36:r=25:d=1 -c:v libx264 "
                                            "-preset ultrafast \"$OUT\""));
    benchThumbnail();
    return 0;
}
