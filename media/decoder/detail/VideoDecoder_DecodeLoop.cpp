// The decode thread: serving seeks, reading and decoding one step at a time, the end of the
// input and the restart of reading after a read error. Runs on the decode thread only; takes
// queueMutex just to check and change the shared flags.
#include "media/decoder/detail/VideoDecoderImpl.h"

#include "media/decoder/SeekBack.h"
#include "media/probe/FfmpegError.h"
#include "platform/threads/WinThreads.h"

#include <algorithm>
#include <chrono>

namespace CorvelaneVideo {

namespace {

constexpr std::size_t keyPacketsKept = 32;

std::int64_t steadyNanoseconds()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// The decode thread's scheduling, left however the loop ends: the MMCSS task "Playback", or the
// background processing mode for decoders that must not compete with playback (a thread
// otherwise inherits the real-time class of the thread that started it).
class DecodeThreadClass {
public:
    explicit DecodeThreadClass(bool background) : background(background)
    {
        if (background)
            win::SetThreadPriority(win::GetCurrentThread(), win::THREAD_MODE_BACKGROUND_BEGIN);
        else
            handle = win::AvSetMmThreadCharacteristicsW(u"Playback", &taskIndex);
    }
    ~DecodeThreadClass()
    {
        if (background)
            win::SetThreadPriority(win::GetCurrentThread(), win::THREAD_MODE_BACKGROUND_END);
        else if (handle)
            win::AvRevertMmThreadCharacteristics(handle);
    }
    DecodeThreadClass(const DecodeThreadClass&) = delete;
    DecodeThreadClass& operator=(const DecodeThreadClass&) = delete;

private:
    bool background;
    win::DWORD taskIndex = 0;
    win::HANDLE handle = nullptr;
};

}  // namespace

void VideoDecoder::Impl::threadMain()
{
    try {
        decodeLoop();
    } catch (const std::exception&) {
        failWith("Not enough memory for this video.", true);
    }
}

void VideoDecoder::Impl::decodeLoop()
{
    DecodeThreadClass threadClass(backgroundMode);
    DecodeRequest request;
    std::unique_lock lock(queueMutex);
    for (;;) {
        if (quitRequested)
            return;
        if (seekPending) {
            serveSeek(lock, request);
            continue;
        }
        if (decodingDone || queue.size() >= queueLimit) {
            queueChanged.wait(lock);
            continue;
        }
        lock.unlock();
        decodeStep(request);
        lock.lock();
    }
}

void VideoDecoder::Impl::serveSeek(std::unique_lock<std::mutex>& lock, DecodeRequest& request)
{
    seekPending = false;
    // Copied while locked: the owner may post the next request as soon as the lock is gone.
    const double target = seekTarget;
    const bool keyFramesToo = keyFrameOnly;
    request.serial = seekSerial;
    request.target = keyFramesToo ? -1.0 : target;
    lock.unlock();

    seekStartNs = steadyNanoseconds();
    seekCallMs = 0.0;
    firstPacketMs = -1.0;
    firstFrameMs = -1.0;
    seekPackets = 0;
    seekDiscarded = 0;
    seekBytes = 0;
    timingPending = true;
    seekStream(target);
    seekCallMs = (steadyNanoseconds() - seekStartNs) / 1e6;
    rebuildKeyFrameIndex();
    flushDecoders();
    hasLastFrameTime = false;
    request.inputEnded = false;
    requestTarget = target;
    requestKeyFrameOnly = keyFramesToo;
    landingMargin = 0.0;
    hasLastQueued = false;
    keyPacketSent = false;
    dropThroughLastQueued = false;
    readRestarted = false;

    lock.lock();
}

void VideoDecoder::Impl::seekStream(double seconds)
{
    landingPosition = seconds;
    landingUnchecked = true;
    landingRetryDue = false;
    av_seek_frame(format, streamIndex, streamTimestamp(seconds, startTime, timeBase),
                  AVSEEK_FLAG_BACKWARD);
}

void VideoDecoder::Impl::resumeNearLastPicture(double& target, bool& inputEnded, double from)
{
    double resumeAt = 0.0;
    if (!hasLastQueued && requestKeyFrameOnly) {
        // Nothing shown yet of a key-frame request: serve it again as asked, so its first
        // picture is still the key frame at or before its target.
        resumeAt = requestTarget;
        target = -1.0;
    } else {
        resumeAt = std::max({from, target, 0.0});
        if (hasLastQueued) {
            resumeAt = std::max(resumeAt, lastQueuedTime + 0.0005);
            dropThroughLastQueued = true;
        }
        target = resumeAt;
    }
    seekStream(requestKeyFrameOnly && !hasLastQueued ? resumeAt : resumeSeekPosition(resumeAt));
    hasLastFrameTime = false;
    inputEnded = false;
}

void VideoDecoder::Impl::noteKeyPacket(const AVPacket& keyPacket)
{
    const std::int64_t stamp = keyPacket.pts != AV_NOPTS_VALUE ? keyPacket.pts : keyPacket.dts;
    if (!(keyPacket.flags & AV_PKT_FLAG_KEY) || stamp == AV_NOPTS_VALUE)
        return;
    keyPacketTimes.push_back(stamp * timeBase - startTime);
    if (keyPacketTimes.size() > keyPacketsKept)
        keyPacketTimes.pop_front();
}

double VideoDecoder::Impl::resumeSeekPosition(double resumeAt) const
{
    double position = -1.0;
    for (double key : keyPacketTimes) {
        if (key <= resumeAt && key > position)
            position = key;
    }
    return position >= 0.0 ? position : resumeAt;
}

// Called with the first picture after a seek of the demuxer, at T: a picture later than the
// target means decoding did not begin at a key frame at or before it. Nothing is to be gained
// once the demuxer was sent before the start.
bool VideoDecoder::Impl::landedPastTarget(double t, double target)
{
    if (!landingUnchecked)
        return false;
    landingUnchecked = false;
    if (target > 0.0 && t > target + 0.001 && landingPosition > seekBeforeTheStart)
        landingRetryDue = true;
    return landingRetryDue;
}

// What a landing is checked against: the time pictures are kept from, or, until a key-frame
// request has queued its first picture, its own target, since that picture must be the key frame
// at or before it (a target of -1 keeps every picture, but says nothing of where to land).
double VideoDecoder::Impl::landingTarget(double target) const
{
    return requestKeyFrameOnly && !hasLastQueued ? requestTarget : target;
}

// The input ended without a picture since the demuxer's seek: it landed past the last key frame.
bool VideoDecoder::Impl::nothingDecodedSinceLanding(const DecodeRequest& request)
{
    if (landingUnchecked && landingTarget(request.target) > 0.0 && landingPosition > seekBeforeTheStart)
        landingRetryDue = true;
    return landingRetryDue;
}

void VideoDecoder::Impl::seekFurtherBack(DecodeRequest& request)
{
    // Back by a margin that doubles with every try, or less far when a key frame read before
    // lies between (with room for the pictures decoded before it in display order).
    landingMargin = nextSeekBackMargin(landingMargin);
    const double reorder = 4.0 / frameRateValue;
    const double wanted = landingTarget(request.target);
    double position = landingPosition - landingMargin;
    for (const double key : keyPacketTimes) {
        if (key <= wanted && key - reorder < landingPosition)
            position = std::max(position, key - reorder);
    }
    flushDecoders();
    seekStream(seekBackPosition(position));
    hasLastFrameTime = false;
    request.inputEnded = false;
    packetsWithoutFrame = 0;
}

void VideoDecoder::Impl::decodeStep(DecodeRequest& request)
{
    if (landingRetryDue) {
        seekFurtherBack(request);
        return;
    }
    if (!request.inputEnded && !readAndSend(request))
        return;
    if (dav1dActive.load(std::memory_order_relaxed)) {
        if (drainAv1(request.serial, request.target, request.inputEnded))
            endOfInput(request);
        return;
    }
    if (keyPacketSent) {
        drainKeyFrame(request);
        return;
    }
    receivePictures(request);
}

// A key-frame request of a single-picture owner that has queued nothing yet.
bool VideoDecoder::Impl::servesSinglePicture() const
{
    return singlePictureSeeks && requestKeyFrameOnly && !hasLastQueued && !hardwareActive;
}

// The key frame of a single-picture request, drained at once: frame threads and reordering
// would hold it back for as many packets as there are threads. The request then ends, since
// decoding on would need the references the drain let go; when no picture came of it (a damaged
// key frame), the next key packet is tried.
void VideoDecoder::Impl::drainKeyFrame(DecodeRequest& request)
{
    keyPacketSent = false;
    calls->sendPacket(codecContext, nullptr);
    for (;;) {
        if (calls->receiveFrame(codecContext, decodedFrame) < 0)
            break;
        frameSeen = true;
        if (!hasLastQueued)
            deliverFrame(decodedFrame, request.serial, request.target);
        av_frame_unref(decodedFrame);
    }
    flushDecoders();
    if (!hasLastQueued)
        return;
    std::lock_guard lock(queueMutex);
    if (request.serial == seekSerial)
        decodingDone = true;
}

bool VideoDecoder::Impl::readAndSend(DecodeRequest& request)
{
    const int result = calls->readPacket(format, packet);
    if (result < 0) {
        if (result != AVERROR_EOF) {
            readFailed(result, request);
            return false;
        }
        request.inputEnded = true;
        if (!dav1dActive.load(std::memory_order_relaxed))
            calls->sendPacket(codecContext, nullptr);
        return true;
    }
    if (timingPending) {
        if (firstPacketMs < 0)
            firstPacketMs = (steadyNanoseconds() - seekStartNs) / 1e6;
        ++seekPackets;
        seekBytes += packet->size;
    }
    if (packet->stream_index != streamIndex) {
        av_packet_unref(packet);
        return false;
    }
    noteKeyPacket(*packet);
    if (dav1dActive.load(std::memory_order_relaxed)) {
        const bool goOn = feedAv1Packet(request);
        av_packet_unref(packet);
        return goOn;
    }
    const bool key = (packet->flags & AV_PKT_FLAG_KEY) != 0;
    if (servesSinglePicture() && !key) {
        // Only the key frame is wanted, and after a drain nothing else could be decoded.
        av_packet_unref(packet);
        return false;
    }
    codecContext->skip_frame = skipsUnreferenced(*packet, request.target) ? AVDISCARD_NONREF : AVDISCARD_DEFAULT;
    const int sent = calls->sendPacket(codecContext, packet);
    av_packet_unref(packet);
    keyPacketSent = key && sent >= 0 && servesSinglePicture();
    return !handleSendResult(sent, request);
}

// A picture before the target of a seek is thrown away once decoded; one that no other picture
// refers to need not be decoded at all. Pictures are decoded out of their order of display, so
// only packets well before the target are skipped.
bool VideoDecoder::Impl::skipsUnreferenced(const AVPacket& sent, double target) const
{
    constexpr double reorderMargin = 0.5;
    if (target <= 0.0 || sent.pts == AV_NOPTS_VALUE)
        return false;
    return static_cast<double>(sent.pts) * timeBase - startTime < target - reorderMargin;
}

void VideoDecoder::Impl::readFailed(int result, DecodeRequest& request)
{
    if (!readRestarted) {
        restartReading(request);
        return;
    }
    std::lock_guard lock(queueMutex);
    if (request.serial != seekSerial)
        return;  // the pending seek reads afresh
    if (errorText.empty())
        errorText = "The file could not be read: " + ffmpegErrorText(result);
    decodingDone = true;
}

void VideoDecoder::Impl::restartReading(DecodeRequest& request)
{
    readRestarted = true;
    // A failed read stays failed until reading starts over: in FFmpeg's buffer, and in the
    // read-ahead, whose failed fetch is kept until a restart.
    if (format->pb)
        format->pb->error = 0;
    if (input && input->prefetcher)
        input->prefetcher->restartAtPosition();
    flushDecoders();
    resumeNearLastPicture(request.target, request.inputEnded, request.target);
}

void VideoDecoder::Impl::receivePictures(DecodeRequest& request)
{
    for (;;) {
        const int result = calls->receiveFrame(codecContext, decodedFrame);
        if (result == AVERROR(EAGAIN))
            return;
        if (result == AVERROR_EOF) {
            endOfInput(request);
            return;
        }
        if (result < 0) {
            handleReceiveError(result, request);
            return;
        }
        frameSeen = true;
        const bool goOn = deliverFrame(decodedFrame, request.serial, request.target);
        av_frame_unref(decodedFrame);
        if (!goOn) {
            if (fallbackRequested)
                runFallback(request);
            return;
        }
        if (!mayGoOn())
            return;
    }
}

void VideoDecoder::Impl::endOfInput(const DecodeRequest& request)
{
    if (!request.inputEnded || nothingDecodedSinceLanding(request))
        return;
    if (!frameSeen && packetsWithoutFrame > 0) {
        failUnsupported();
        return;
    }
    std::lock_guard lock(queueMutex);
    if (request.serial == seekSerial)
        decodingDone = true;
}

bool VideoDecoder::Impl::mayGoOn()
{
    std::lock_guard lock(queueMutex);
    return !quitRequested && !seekPending;
}

void VideoDecoder::Impl::failUnsupported()
{
    failWith("This video format is not supported: " + codecName, true);
}

void VideoDecoder::Impl::failWith(const std::string& message, bool onlyIfEmpty)
{
    std::lock_guard lock(queueMutex);
    if (!onlyIfEmpty || errorText.empty())
        errorText = message;
    decodingDone = true;
}

}  // namespace CorvelaneVideo
