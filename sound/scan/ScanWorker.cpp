/*
 * Measures the sample peak of whole tracks on one background thread and remembers the results by
 * path. enqueue answers a known path at once or queues a job and wakes the thread; run takes the
 * front job, looks in the cache again, scans if needed, stores the result and reports it. One
 * mutex guards both the queue and the cache. It is released before a scan or a completion function
 * runs, so a completion function may call enqueue itself.
 */
#include "sound/scan/ScanWorker.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/text/Paths.h"
#include "platform/threads/WinThreads.h"
#include "sound/cue/AudioSource.h"
#include "sound/decoder/AudioFileDecoder.h"

namespace Corvelane {
namespace {

constexpr std::size_t largestCache = 512;  // emptied whole when a result would pass it
constexpr std::uint64_t readBytes = 65536;

}  // namespace

std::string scanKey(const std::filesystem::path& path)
{
    std::string key = platform::pathToUtf8(path);
    // Both spellings of a path, "C:\a\b" and "C:/a/b", then share one cache entry.
    std::replace(key.begin(), key.end(), '\\', '/');
    return key;
}

TrackScan scanTrack(const std::filesystem::path& path, const std::stop_token& stop, bool& stopped)
{
    stopped = false;
    TrackScan scan;
    auto decoder = std::make_unique<AudioFileDecoder>();
    std::string error;
    // The peak stays 0 and stopped stays false, so run() caches this result like a measured one
    // and does not open the file again while the entry lasts.
    if (!openAudioSource(*decoder, path, error) || decoder->isDsd())
        return scan;
    const std::uint64_t frameBytes = std::max<std::uint64_t>(decoder->format().channels, 1) * sizeof(double);
    // Sized in whole frames: 6 channels make 48 bytes a frame, 65536 / 48 gives 1365 frames, and
    // that is 8190 doubles. Both lower limits of 1 keep the division and the buffer from being
    // zero.
    std::vector<double> buffer(std::max<std::uint64_t>(readBytes / frameBytes, 1) * frameBytes / sizeof(double));
    auto* bytes = reinterpret_cast<std::uint8_t*>(buffer.data());
    double peak = 0.0;
    for (;;) {
        if (stop.stop_requested()) {
            stopped = true;
            return scan;
        }
        const std::uint64_t got = decoder->read(bytes, buffer.size() * sizeof(double));
        if (got == 0)
            break;
        for (std::uint64_t i = 0; i < got / sizeof(double); ++i) {
            // A single infinite sample would otherwise stay the peak for the rest of the track.
            if (std::isfinite(buffer[i]))
                peak = std::max(peak, std::fabs(buffer[i]));
        }
    }
    scan.peak = peak;
    return scan;
}

ScanWorker::ScanWorker()
{
    results.max_load_factor(1.0f);
    thread = std::jthread([this](std::stop_token stop) { run(stop); });
}

ScanWorker::~ScanWorker()
{
    // A running scan sees the request at its next block and an idle worker is woken through its
    // stop token. After the join no completion function can run on the worker any more.
    thread.request_stop();
    wake.notify_all();
    if (thread.joinable())
        thread.join();
}

void ScanWorker::enqueue(const std::filesystem::path& path, ScanDone done, bool urgent)
{
    if (path.empty())
        return;
    std::string key = scanKey(path);
    std::unique_lock lock(mutex);
    if (const auto cached = results.find(key); cached != results.end()) {
        // Copied while the lock is held, because the worker may empty the cache as soon as it is
        // released.
        const double peak = cached->second.peak;
        lock.unlock();
        if (done)
            done(key, peak);
        return;
    }
    ScanJob job{path, std::move(done)};
    // Urgent jobs overtake each other too: of two queued in turn, the later one runs first.
    if (urgent)
        jobs.push_front(std::move(job));
    else
        jobs.push_back(std::move(job));
    lock.unlock();
    wake.notify_one();
}

void ScanWorker::run(std::stop_token stop)
{
    win::SetThreadPriority(win::GetCurrentThread(), win::THREAD_PRIORITY_BELOW_NORMAL);
    for (;;) {
        ScanJob job;
        {
            std::unique_lock lock(mutex);
            // False comes back only when a stop was requested and the queue is empty. With jobs
            // queued the wait returns true even then, and scanTrack looks at the token before each
            // block.
            if (!wake.wait(lock, stop, [this] { return !jobs.empty(); }))
                return;  // stopped: queued jobs go with their completion functions
            job = std::move(jobs.front());
            jobs.pop_front();
        }
        const std::string key = scanKey(job.path);
        TrackScan scan;
        bool known = false;
        {
            std::lock_guard lock(mutex);
            // The same path may have been queued twice before its first scan ended; the second job
            // is answered from here.
            if (const auto cached = results.find(key); cached != results.end()) {
                scan = cached->second;
                known = true;
            }
        }
        if (!known) {
            bool stopped = false;
            scan = scanTrack(job.path, stop, stopped);
            // A peak from part of a track is neither cached nor reported.
            if (stopped)
                return;
            std::lock_guard lock(mutex);
            if (results.size() > largestCache)
                results.clear();
            results[key] = scan;
        }
        if (job.done)
            job.done(key, scan.peak);
    }
}

}  // namespace Corvelane
