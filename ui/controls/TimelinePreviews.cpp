/*
 * Decodes small preview pictures on a worker thread and caches them by time bucket. setHint leaves
 * one time for the worker, which looks in the cache or decodes, then posts ready to the GUI, where
 * image fetches the result. A newer hint replaces an older one instead of queueing. generation_
 * counts the sources, so the worker can tell when its file is outdated and drop a late picture.
 * mutex_ guards the shared state, and slow file and decoder work runs without it.
 */
#include "ui/controls/TimelinePreviews.h"

#include "handover/GuiHandOver.h"
#include "media/decoder/VideoDecoder.h"
#include "media/export/FrameToRgb.h"
#include "platform/threads/StartThread.h"
#include "platform/threads/WinThreads.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <limits>
#include <filesystem>
#include <system_error>

namespace CorvelaneVideo {

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kPictureTimeout = std::chrono::seconds(4);
// The longest that clearing the source may hold up its caller.
constexpr auto kCloseTimeout = std::chrono::seconds(4);
constexpr auto kPollInterval = std::chrono::milliseconds(3);
// Counts pictures, since each one is inserted at a cost of 1; beyond it QCache drops those least
// recently used.
constexpr int kCachedPictures = 220;

// NaN counts as 0 and far times as the last int, so the conversion is always defined.
int bucketOf(double seconds, double step)
{
    if (!(seconds > 0))
        return 0;
    // With a step of 2, second 7.5 falls into bucket 3, which covers 6 up to 8.
    return static_cast<int>(std::min(seconds / step, static_cast<double>(std::numeric_limits<int>::max())));
}

double finiteDuration(double duration)
{
    return std::isfinite(duration) ? std::max(duration, 0.0) : 0.0;
}

}  // namespace

TimelinePreviews::TimelinePreviews(QObject* parent) : QObject(parent), cache_(kCachedPictures)
{
    try {
        // Started in the body, when the members it uses exist. The guard goes with each posted
        // ready, which may come up after this object is gone.
        worker_ = platform::startThread([this, guard = QPointer(this)] { run(guard); });
    } catch (const std::system_error&) {
        // Without a worker there are no previews; nothing waits for one.
        stop_ = true;
    }
}

TimelinePreviews::~TimelinePreviews()
{
    {
        // Setting the flag under the lock keeps the worker from missing it between its check and
        // its wait.
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    wake_.notify_all();
    // Not joinable if the thread could not start. The join must come before the members go, as the
    // worker uses them to the end.
    if (worker_.joinable())
        worker_.join();
    cache_.clear();
}

double TimelinePreviews::stepFor(double duration)
{
    // One bucket is a 300th of the file, held between 2 and 20 seconds: 1500 seconds gives 5, and
    // anything under 600 gives 2.
    return std::clamp(finiteDuration(duration) / 300.0, 2.0, 20.0);
}

void TimelinePreviews::setSource(const QString& path, double duration)
{
    int generation = 0;
    {
        std::lock_guard lock(mutex_);
        path_ = path.toStdU16String();
        duration_ = finiteDuration(duration);
        step_ = stepFor(duration_);
        // An old hint belongs to the old file, and cached keys depend on the old step, so both go
        // with the new generation.
        hint_ = -1.0;
        generation = ++generation_;
        cache_.clear();
    }
    wake_.notify_all();
    if (!path.isEmpty())
        return;
    // The callers go on to delete or move the file, so the worker must have let go of it.
    std::unique_lock lock(mutex_);
    // The wait releases the mutex, which the worker needs to acknowledge. It also ends on stop_,
    // so a worker that never started costs no delay.
    acknowledged_.wait_until(lock, Clock::now() + kCloseTimeout,
                             [&] { return acknowledgedGeneration_ == generation || stop_; });
}

void TimelinePreviews::setHint(double seconds)
{
    {
        std::lock_guard lock(mutex_);
        if (path_.empty() || std::isnan(seconds))
            return;
        // The clamp also keeps the hint from being negative, which would mean that none is
        // waiting.
        hint_ = std::clamp(seconds, 0.0, duration_);
    }
    wake_.notify_all();
}

QImage TimelinePreviews::image(double seconds)
{
    std::lock_guard lock(mutex_);
    if (path_.empty() || cache_.isEmpty())
        return {};
    // Copied while the lock is held, because the worker may evict the cached object afterwards. A
    // null image means not decoded yet.
    const QImage* picture = cache_.object(bucketOf(seconds, step_));
    return picture ? *picture : QImage();
}

void TimelinePreviews::postReady(const QPointer<TimelinePreviews>& guard)
{
    postToGuiFor(guard, &TimelinePreviews::ready);
}

std::unique_ptr<VideoDecoder> TimelinePreviews::openDecoder(const std::u16string& path)
{
    auto decoder = std::make_unique<VideoDecoder>();
    decoder->setHardwareMode(0);
    // One picture per request: the key frame comes out as soon as it is decoded.
    decoder->setSinglePictureSeeks(true);
    std::string error;
    if (!decoder->open(std::filesystem::path(path), error))
        return nullptr;
    decoder->start();
    return decoder;
}

// A new hint counts as well, so a moving mouse does not wait for a picture it has already passed.
bool TimelinePreviews::abandoned(int generation)
{
    std::lock_guard lock(mutex_);
    return stop_ || hint_ >= 0 || generation_ != generation;
}

QImage TimelinePreviews::decodePicture(VideoDecoder& decoder, int key, double step, int generation)
{
    // Aims at the middle of the bucket, so every time within it shares one picture: key 3 at step
    // 2 asks for second 7.
    decoder.seekToKeyFrame(key * step + step * 0.5);
    const auto deadline = Clock::now() + kPictureTimeout;
    std::vector<std::uint8_t> pixels;
    while (Clock::now() < deadline) {
        if (const std::shared_ptr<VideoFrame> frame = decoder.frontFrame()) {
            if (frame->width <= 0 || frame->height <= 0 || frame->luma.empty() || frame->chroma.empty())
                return {};
            if (!frameToRgb(*frame, pictureWidth, pictureHeight, pixels))
                return {};
            QImage picture(pictureWidth, pictureHeight, QImage::Format_RGB32);
            std::memcpy(picture.bits(), pixels.data(),
                        std::min<std::size_t>(pixels.size(), static_cast<std::size_t>(picture.sizeInBytes())));
            return picture;
        }
        if (decoder.atEnd() || abandoned(generation))
            return {};
        std::this_thread::sleep_for(kPollInterval);
    }
    return {};
}

void TimelinePreviews::run(const QPointer<TimelinePreviews>& guard)
{
    platform::setCurrentThreadName("Previews");
    std::unique_ptr<VideoDecoder> decoder;
    int seenGeneration = 0;
    std::unique_lock lock(mutex_);
    for (;;) {
        // A new generation wakes the worker even without a hint, so the old file is closed
        // promptly.
        wake_.wait(lock, [&] { return stop_ || hint_ >= 0 || seenGeneration != generation_; });
        if (stop_) {
            lock.unlock();
            decoder.reset();
            return;
        }
        const int generation = generation_;
        if (generation != seenGeneration && hint_ < 0) {
            // Closing a file (a network one above all) can be slow: never with the lock held.
            lock.unlock();
            decoder.reset();
            lock.lock();
            seenGeneration = generation;
            acknowledgedGeneration_ = generation;
            acknowledged_.notify_all();
            // Back to the wait, whose condition catches a source or hint that was set while the
            // lock was open.
            continue;
        }
        // Takes the hint and copies path and step under one lock, so the decoding works with
        // values that belong together.
        const double seconds = hint_;
        hint_ = -1.0;
        const std::u16string path = path_;
        const double step = step_;
        const int key = bucketOf(seconds, step);
        if (cache_.object(key)) {
            postReady(guard);
            continue;
        }
        lock.unlock();
        if (path.empty()) {
            lock.lock();
            continue;
        }
        // Also true after a failed open, so the next hint tries the file again.
        if (!decoder || generation != seenGeneration) {
            decoder.reset();
            decoder = openDecoder(path);
            seenGeneration = generation;
            lock.lock();
            // Acknowledges the generation copied earlier, not the current one, so a source set
            // during the open is still handled as new.
            acknowledgedGeneration_ = generation;
            acknowledged_.notify_all();
            if (!decoder)
                continue;
            lock.unlock();
        }
        QImage picture = decodePicture(*decoder, key, step, generation);
        lock.lock();
        // The source may have changed during decoding; its cache must not receive a picture of the
        // old file.
        if (!picture.isNull() && generation_ == generation) {
            cache_.insert(key, new QImage(std::move(picture)), 1);
            postReady(guard);
        }
    }
}

}  // namespace CorvelaneVideo
