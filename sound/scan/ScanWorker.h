// The engine's track scan: one below-normal thread that reads whole tracks beside playback and
// measures their sample peak, answering a path it has measured before from its cache. enqueue
// may be called from any thread; completion functions run on the worker's thread, or on the
// caller's for a cached result. The destructor stops the scan at its next block and joins.
#pragma once

#include <condition_variable>
#include <deque>
#include <filesystem>
#include <functional>
#include <mutex>
#include <stop_token>
#include <string>
#include <thread>
#include <unordered_map>

namespace Corvelane {

// The result of one scan: the largest absolute sample of the whole track in engine PCM (1.0 is
// full scale), 0 when the track could not be read or is DSD.
struct TrackScan {
    double peak = 0.0;
};

using ScanDone = std::function<void(const std::string& key, double peak)>;

struct ScanJob {
    std::filesystem::path path;  // a media file or a CUE track reference
    ScanDone done;               // may be empty
};

// The path as UTF-8 with every backslash made a forward slash; letter case is kept.
std::string scanKey(const std::filesystem::path& path);

// Reads the track at PATH through a fresh decoder; STOPPED is set (and the peak meaningless)
// when STOP was requested during the scan.
TrackScan scanTrack(const std::filesystem::path& path, const std::stop_token& stop, bool& stopped);

class ScanWorker {
public:
    ScanWorker();
    ~ScanWorker();
    ScanWorker(const ScanWorker&) = delete;
    ScanWorker& operator=(const ScanWorker&) = delete;

    // URGENT jobs go before everything queued; a cached path is answered at once instead.
    void enqueue(const std::filesystem::path& path, ScanDone done, bool urgent);

private:
    void run(std::stop_token stop);

    std::mutex mutex;
    std::condition_variable_any wake;
    std::deque<ScanJob> jobs;
    std::unordered_map<std::string, TrackScan> results;
    std::jthread thread;  // last, so that it stops before the rest goes
};

}  // namespace Corvelane
