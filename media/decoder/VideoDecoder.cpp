/*
 * Turns the owner's calls into changes of state shared with the decode thread, and reads back what
 * that thread leaves there. A seek or a pop changes the state under queueMutex and then signals
 * queueChanged, on which the decode loop sleeps while the queue is full or decoding has ended.
 * Modes are set first, then comes open(), then start(); stop() or destruction ends the thread.
 */
#include "media/decoder/VideoDecoder.h"

#include "media/decoder/detail/VideoDecoderImpl.h"
#include "platform/threads/StartThread.h"

#include <algorithm>
#include <cmath>
#include <system_error>

namespace CorvelaneVideo {

namespace {

constexpr const char* outOfMemoryText = "Not enough memory for this video.";

// A seek target the decoder can serve: never negative, and 0 for a target that is not a number.
double validTarget(double seconds)
{
    // std::max would let a NaN through, since NaN < 0.0 is false and its first argument is
    // returned.
    if (std::isnan(seconds))
        return 0.0;
    return std::max(seconds, 0.0);
}

}  // namespace

VideoDecoder::VideoDecoder() : impl(std::make_unique<Impl>()) {}

VideoDecoder::~VideoDecoder() = default;

VideoDecoder::Impl::~Impl()
{
    {
        std::lock_guard lock(queueMutex);
        quitRequested = true;
    }
    queueChanged.notify_all();
    // The thread uses what is freed below, so it has to be gone first; a decoder never started has
    // none to join.
    if (thread.joinable())
        thread.join();
    av_frame_free(&decodedFrame);
    av_frame_free(&downloadFrame);
    av_packet_free(&packet);
    closeDav1d();
    calls->freeCodec(&codecContext);
    closeInput(&format, input);
}

void VideoDecoder::setHardwareMode(int mode)
{
    impl->hardwareMode = mode;
}

void VideoDecoder::setBackgroundMode(bool background)
{
    impl->backgroundMode = background;
}

void VideoDecoder::setSinglePictureSeeks(bool single)
{
    impl->singlePictureSeeks = single;
}

bool VideoDecoder::open(const std::filesystem::path& path, std::string& error)
{
    error.clear();
    return impl->open(path, error);
}

void VideoDecoder::start()
{
    if (impl->thread.joinable() || !impl->opened)
        return;
    try {
        impl->thread = platform::startThread([this] { impl->threadMain(); });
    } catch (const std::system_error&) {
        // Without its thread the decoder can only report why nothing will come.
        std::lock_guard lock(impl->queueMutex);
        if (impl->errorText.empty())
            impl->errorText = outOfMemoryText;
        // Without this atEnd() would stay false, and an owner polling it would wait for good.
        impl->decodingDone = true;
    }
}

void VideoDecoder::stop()
{
    {
        std::lock_guard lock(impl->queueMutex);
        // Stays set: a thread started after this would leave its loop at once.
        impl->quitRequested = true;
    }
    impl->queueChanged.notify_all();
    if (impl->thread.joinable())
        impl->thread.join();
}

std::shared_ptr<VideoFrame> VideoDecoder::frontFrame()
{
    std::lock_guard lock(impl->queueMutex);
    return impl->queue.empty() ? nullptr : impl->queue.front();
}

void VideoDecoder::popFrame()
{
    {
        std::lock_guard lock(impl->queueMutex);
        if (!impl->queue.empty())
            impl->queue.pop_front();
    }
    impl->queueChanged.notify_all();
}

bool VideoDecoder::atEnd()
{
    std::lock_guard lock(impl->queueMutex);
    return impl->decodingDone && impl->queue.empty() && !impl->seekPending;
}

static void requestSeek(VideoDecoder::Impl& impl, double seconds, bool keyFrameOnly)
{
    {
        std::lock_guard lock(impl.queueMutex);
        impl.queue.clear();
        // endOfInput(), drainKeyFrame() and readFailed() compare their request's number with this
        // one before they set decodingDone, so an old request reaching its end does not end the
        // new one.
        ++impl.seekSerial;
        impl.seekPending = true;
        impl.keyFrameOnly = keyFrameOnly;
        // serveSeek() does not clear this flag; left true, it would put the loop back to sleep
        // right after the seek.
        impl.decodingDone = false;
        impl.seekTarget = validTarget(seconds);
    }
    impl.queueChanged.notify_all();
}

void VideoDecoder::seek(double seconds)
{
    requestSeek(*impl, seconds, false);
}

void VideoDecoder::seekToKeyFrame(double seconds)
{
    requestSeek(*impl, seconds, true);
}

double VideoDecoder::keyFrameBefore(double seconds)
{
    const double t = validTarget(seconds);
    std::lock_guard lock(impl->keyFrameMutex);
    const std::vector<double>& times = impl->keyFrameTimes;
    if (times.size() < 3)
        return t;
    // The search needs the times in ascending order. With key frames at 0, 2 and 4 and t = 1.9995,
    // the search for 2.0005 stops at 4, the entry before it is 2, and the result is capped to
    // 1.9995.
    auto after = std::upper_bound(times.begin(), times.end(), t + 0.001);
    if (after == times.begin())
        return t;
    return std::min(*(after - 1), t);
}

std::string VideoDecoder::errorText()
{
    std::lock_guard lock(impl->queueMutex);
    return impl->errorText;
}

std::string VideoDecoder::lastSeekTiming()
{
    std::lock_guard lock(impl->timingMutex);
    return impl->seekTimingText;
}

std::string VideoDecoder::description()
{
    if (impl->hardwarePictures.load())
        return "d3d11va (" + impl->codecName + ")";
    if (impl->dav1dActive.load())
        return "dav1d (" + impl->codecName + ")";
    return impl->codecName;
}

int VideoDecoder::decodeErrorCount()
{
    return impl->decodeErrors.load();
}

int VideoDecoder::hardwareFallbackCount()
{
    return impl->hardwareFallbacks.load();
}

double VideoDecoder::duration()
{
    return impl->durationValue;
}

double VideoDecoder::frameRate()
{
    return impl->frameRateValue;
}

}  // namespace CorvelaneVideo
