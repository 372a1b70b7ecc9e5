// Turning one decoded picture into a queued VideoFrame: its time, the seek's drop rules, the
// hardware download, the conversion and the bounded queue. Decode thread only.
#include "media/decoder/detail/VideoDecoderImpl.h"

#include "media/picture/FrameConversion.h"
#include "media/picture/detail/DirectCopy.h"
#include "platform/trace/StartupTrace.h"

#include <algorithm>
#include <charconv>
#include <chrono>

namespace CorvelaneVideo {

namespace {

// Takes one decoded picture from timestamp to bounded queue on the decode thread. The time is
// worked out first because the landing check, the drop rules and the fallback request all depend
// on it; pictures that survive are downloaded if they live on the GPU, converted into a pooled
// frame, tagged and queued. A false result stops delivery: the seek landed too late, software
// decoding was requested, conversion failed or the decoder is quitting. True means the caller may
// go on, even when the picture was dropped.
constexpr std::uint64_t queueBytes = 268435456;  // about 256 MiB of pictures
constexpr std::uint64_t minimumQueue = 2;
constexpr std::uint64_t maximumQueue = 8;

// startNs must be a steady_clock reading in nanoseconds, or the difference means nothing.
double millisecondsSince(std::int64_t startNs)
{
    const std::int64_t now = std::chrono::duration_cast<std::chrono::nanoseconds>(
                                 std::chrono::steady_clock::now().time_since_epoch())
                                 .count();
    return (now - startNs) / 1e6;
}

// Fixed-point text of VALUE, whatever the process locale says about decimal separators.
std::string fixed(double value, int decimals)
{
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof(buffer), value,
                                      std::chars_format::fixed, decimals);
    return std::string(buffer, result.ptr);
}

std::uint64_t pictureBytes(const VideoFrame& picture)
{
    return static_cast<std::uint64_t>(picture.luma.size() + picture.chroma.size());
}

}  // namespace

// Times never run backwards while hasLastFrameTime is set: an earlier stamp is raised to the last
// time. Without a stamp the time advances by one frame, so at 25 frames per second 2.00 is
// followed by 2.04.
double VideoDecoder::Impl::pictureTime(const AVFrame& frame)
{
    const std::int64_t stamp =
        frame.best_effort_timestamp != AV_NOPTS_VALUE ? frame.best_effort_timestamp : frame.pts;
    double t = 0.0;
    if (stamp != AV_NOPTS_VALUE) {
        t = stamp * timeBase - startTime;
        if (hasLastFrameTime)
            t = std::max(t, lastFrameTime);
    } else if (hasLastFrameTime) {
        t = lastFrameTime + 1.0 / frameRateValue;
    }
    lastFrameTime = t;
    hasLastFrameTime = true;
    return t;
}

void VideoDecoder::Impl::writeTimingLine()
{
    timingPending = false;
    std::string line = "seek call " + fixed(seekCallMs, 0) + " ms; first packet " +
                       fixed(firstPacketMs, 0) + " ms; first frame " + fixed(firstFrameMs, 0) +
                       " ms; shown " + fixed(millisecondsSince(seekStartNs), 0) + " ms; " +
                       std::to_string(seekPackets) + " packets, " +
                       fixed(seekBytes / 1048576.0, 1) + " MB read, " +
                       std::to_string(seekDiscarded) + " frames discarded";
    // The text is built before locking, so the mutex covers only the move.
    std::lock_guard lock(timingMutex);
    seekTimingText = std::move(line);
}

// Only records the request; fallBackToSoftware later clears the flag and resumes near this time.
void VideoDecoder::Impl::requestFallback(double time)
{
    fallbackRequested = true;
    fallbackTime = time;
}

bool VideoDecoder::Impl::deliverFrame(AVFrame* frame, int serial, double target)
{
    const double t = pictureTime(*frame);
    if (landedPastTarget(t, landingTarget(target)))
        return false;
    // A negative value means not yet measured. Pictures dropped below count too.
    if (timingPending && firstFrameMs < 0)
        firstFrameMs = millisecondsSince(seekStartNs);
    // One millisecond of tolerance absorbs rounding: for target 10.0, a picture at 9.9995 stays
    // and one at 9.998 goes.
    const bool beforeTarget = t < target - 0.001;
    const bool alreadyShown = dropThroughLastQueued && t <= lastQueuedTime;
    if (beforeTarget || alreadyShown) {
        if (timingPending)
            ++seekDiscarded;
        return true;
    }
    if (timingPending)
        writeTimingLine();

    const AVFrame* source = frame;
    const bool fromHardware = frame->format == AV_PIX_FMT_D3D11;
    if (fromHardware) {
        // Mode 2 gives up on the first hardware picture without trying the download.
        if (hardwareMode == 2) {
            requestFallback(t);
            return false;
        }
        av_frame_unref(downloadFrame);
        if (calls->download(downloadFrame, frame) < 0) {
            requestFallback(t);
            return false;
        }
        // The timestamps, aspect and colour tags must follow the pixels, since the code below
        // reads them from source.
        av_frame_copy_props(downloadFrame, frame);
        source = downloadFrame;
    }
    hardwarePictures.store(fromHardware);

    // The direct copy overwrites every byte of the planes: only then may a given-back picture's
    // planes go in unzeroed.
    const AVPixFmtDescriptor* format = av_pix_fmt_desc_get(static_cast<AVPixelFormat>(source->format));
    const bool planesOverwritten =
        format && !(format->flags & AV_PIX_FMT_FLAG_HWACCEL) && detail::takesDirectPath(*source, *format);
    std::shared_ptr<VideoFrame> picture = picturePool->take(planesOverwritten);
    std::string error;
    if (!convertToVideoFrame(*source, *picture, error)) {
        if (fromHardware && hardwareMode != 0) {
            requestFallback(t);
            return false;
        }
        failWith(error, false);
        return false;
    }
    {
        std::lock_guard lock(queueMutex);
        // A picture of 49,766,400 bytes gives a limit of 5; small ones stop at 8 and huge ones
        // still get 2. The inner max prevents division by zero.
        queueLimit = std::clamp(queueBytes / std::max<std::uint64_t>(pictureBytes(*picture), 1),
                                minimumQueue, maximumQueue);
    }
    // Only the published time is clamped; queuePicture records the unclamped t for the drop rule.
    picture->time = std::max(t, 0.0);
    const double aspect = source->sample_aspect_ratio.num > 0 && source->sample_aspect_ratio.den > 0
                              ? av_q2d(source->sample_aspect_ratio)
                              : defaultSampleAspect;
    picture->sampleAspect = aspect > 0 ? aspect : 1.0;
    picture->rotation = streamRotation;
    applyColourTags(*source, *picture);
    return queuePicture(std::move(picture), serial, t);
}

bool VideoDecoder::Impl::queuePicture(std::shared_ptr<VideoFrame> picture, int serial, double t)
{
    std::unique_lock lock(queueMutex);
    // Quitting is checked first, on every wake-up. A picture from an older seek is dropped with
    // true, and never waits for room.
    for (;;) {
        if (quitRequested)
            return false;
        if (queue.size() < queueLimit) {
            if (serial == seekSerial) {
                queue.push_back(std::move(picture));
                platform::trace::markStartStep(platform::trace::StartStep::FirstPictureDecoded);
                lastQueuedTime = t;
                hasLastQueued = true;
                readRestarted = false;
            }
            return true;
        }
        if (serial != seekSerial)
            return true;
        // Waiting releases queueMutex, so the queue, serial and quit flag can change meanwhile;
        // the loop tests them all again.
        queueChanged.wait(lock);
    }
}

}  // namespace CorvelaneVideo
