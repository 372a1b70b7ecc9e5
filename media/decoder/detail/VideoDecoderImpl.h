// The state behind a VideoDecoder. The owner's thread and the decode thread share it:
// queueMutex guards the queue, the request and the state flags; keyFrameMutex the key-frame
// times; timingMutex the seek timing line; the counters and hardwarePictures are atomics.
// Everything else belongs to the decode thread once start() has run.
//   VideoDecoder.cpp                the public calls, the queue and the seek requests
//   VideoDecoder_Open.cpp           opening the file: stream properties, key-frame index
//   VideoDecoder_Hardware.cpp       opening the codec, hardware decoding and its fallback
//   VideoDecoder_DecodeLoop.cpp     the decode thread: its loop, seeks, reading, end of input
//   VideoDecoder_DeliverFrame.cpp   a decoded picture's time, conversion and queueing
//   VideoDecoder_Av1.cpp            AV1 through dav1d
#pragma once

#include "media/decoder/DecoderCalls.h"
#include "media/decoder/VideoDecoder.h"
#include "media/decoder/detail/PicturePool.h"
#include "media/input/Input.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

extern "C" {
#include <dav1d/dav1d.h>
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

namespace CorvelaneVideo {

// The decode thread's view of the request it serves.
struct DecodeRequest {
    int serial = 0;
    double target = 0.0;  // pictures before target - 1 ms are dropped; -1 drops none
    bool inputEnded = false;
};

struct VideoDecoder::Impl {
    AVFormatContext* format = nullptr;
    bool opened = false;  // open() succeeded: only then may the thread start
    PrefetchedInputHolder input{nullptr, destroyPrefetchedInput};
    AVCodecContext* codecContext = nullptr;
    AVPacket* packet = nullptr;
    AVFrame* decodedFrame = nullptr;

    std::int32_t streamIndex = -1;
    double startTime = 0.0;
    double timeBase = 0.0;
    double frameRateValue = 25.0;
    double durationValue = 0.0;
    std::int32_t streamRotation = 0;
    double defaultSampleAspect = 1.0;

    std::mutex queueMutex;
    std::condition_variable queueChanged;
    std::deque<std::shared_ptr<VideoFrame>> queue;
    // Pictures let go by their holders, for the decode thread's next ones; shared with them.
    std::shared_ptr<PicturePool> picturePool = std::make_shared<PicturePool>();
    std::thread thread;
    bool quitRequested = false;
    bool seekPending = false;
    bool keyFrameOnly = false;
    double seekTarget = 0.0;
    std::int32_t seekSerial = 0;
    bool decodingDone = false;
    std::string errorText;
    std::string codecName;  // fixed once open() has chosen the decoder
    std::uint64_t queueLimit = 8;

    std::int32_t packetsWithoutFrame = 0;
    bool frameSeen = false;
    const AVCodec* codec = nullptr;
    AVStream* stream = nullptr;

    std::int32_t hardwareMode = 1;
    bool backgroundMode = false;  // set by the owner before the thread starts
    bool singlePictureSeeks = false;  // likewise
    bool keyPacketSent = false;       // of a single-picture request: drain it next
    AVFrame* downloadFrame = nullptr;
    bool hardwareActive = false;
    std::atomic<bool> hardwarePictures{false};
    std::atomic<std::int32_t> hardwareFallbacks{0};
    std::atomic<std::int32_t> decodeErrors{0};
    std::atomic<bool> dav1dActive{false};
    Dav1dContext* dav1dContext = nullptr;
    AVFrame* av1Frame = nullptr;
    std::vector<std::uint8_t> av1Configuration;  // sent again after every flush
    bool av1Drained = false;                      // drained at the end of input since it opened
    bool fallbackRequested = false;
    double fallbackTime = 0.0;
    std::int32_t hardwareErrorsInRow = 0;

    double lastFrameTime = 0.0;
    bool hasLastFrameTime = false;

    // What the current request has queued and how it may resume after a restart of reading
    // or a fallback; decode thread only.
    double requestTarget = 0.0;
    bool requestKeyFrameOnly = false;
    double lastQueuedTime = 0.0;
    bool hasLastQueued = false;
    bool dropThroughLastQueued = false;  // after a resume: nothing at or before lastQueuedTime
    bool readRestarted = false;          // reading was restarted once since the last picture
    // Times of the latest key-frame packets read, oldest first: a resume seeks to one of them,
    // since some demuxers (MPEG-TS) seek to any packet, and pictures before a key frame are lost.
    std::deque<double> keyPacketTimes;
    // Where the demuxer was last asked to seek, and whether a picture has come since: the first
    // one shows whether decoding began at a key frame at or before the target (the MPEG-TS
    // demuxer seeks to any packet, often past the key frame); if not, it seeks further back.
    double landingPosition = 0.0;
    bool landingUnchecked = false;
    bool landingRetryDue = false;
    double landingMargin = 0.0;  // how far the last try without a known key frame went back

    std::int64_t seekStartNs = 0;
    double seekCallMs = 0.0;
    double firstPacketMs = -1.0;
    double firstFrameMs = -1.0;
    std::int32_t seekPackets = 0;
    std::int32_t seekDiscarded = 0;
    std::int64_t seekBytes = 0;
    bool timingPending = false;

    std::mutex timingMutex;
    std::string seekTimingText;

    std::vector<double> keyFrameTimes;
    std::mutex keyFrameMutex;
    // Ticks from a key frame's time in the demuxer's index to its presentation; set at open.
    std::int64_t keyFrameDelay = 0;

    std::unique_ptr<DecoderCalls> calls = makeDecoderCalls();

    Impl() = default;
    ~Impl();

    // Opening (owner's thread).
    bool open(const std::filesystem::path& path, std::string& error);
    bool openCodec(bool allowHardware, std::string& error);
    bool allocateContext(const AVCodec* decoder, std::string& error);
    bool openHardwareContext();
    bool attachHardwareDevice(const AVCodec* decoder);
    void closeDav1d();
    void readStreamProperties();
    void measureKeyFrameDelay();
    void rebuildKeyFrameIndex();

    // Decode thread.
    void threadMain();
    void decodeLoop();
    void serveSeek(std::unique_lock<std::mutex>& lock, DecodeRequest& request);
    void decodeStep(DecodeRequest& request);
    bool readAndSend(DecodeRequest& request);
    void readFailed(int result, DecodeRequest& request);
    void receivePictures(DecodeRequest& request);
    bool servesSinglePicture() const;
    void drainKeyFrame(DecodeRequest& request);
    void endOfInput(const DecodeRequest& request);
    bool deliverFrame(AVFrame* frame, int serial, double target);
    bool queuePicture(std::shared_ptr<VideoFrame> picture, int serial, double t);
    double pictureTime(const AVFrame& frame);
    bool skipsUnreferenced(const AVPacket& sent, double target) const;
    void writeTimingLine();
    void failUnsupported();
    void failWith(const std::string& message, bool onlyIfEmpty);
    bool requestCurrent(int serial);
    bool mayGoOn();

    // Seeking the demuxer and resuming the current request near its last picture.
    void seekStream(double seconds);
    void noteKeyPacket(const AVPacket& keyPacket);
    double resumeSeekPosition(double resumeAt) const;
    double landingTarget(double target) const;
    bool landedPastTarget(double t, double target);
    bool nothingDecodedSinceLanding(const DecodeRequest& request);
    void seekFurtherBack(DecodeRequest& request);
    void resumeNearLastPicture(double& target, bool& inputEnded, double from);
    void restartReading(DecodeRequest& request);

    // Hardware decoding and its fallback.
    bool handleSendResult(int result, DecodeRequest& request);
    void handleReceiveError(int result, DecodeRequest& request);
    void requestFallback(double time);
    void fallBackToSoftware(double& target, bool& inputEnded);
    void runFallback(DecodeRequest& request);

    // AV1 through dav1d.
    bool openDav1d();
    void sendAv1Configuration();
    void flushDecoders();
    bool feedAv1Packet(DecodeRequest& request);
    bool decodeAv1Packet(Dav1dData& data, int serial, double target);
    bool drainAv1(int serial, double target, bool untilEmpty);
    bool deliverAv1Picture(Dav1dPicture& picture, int serial, double target);
};

// The get_format callback of a hardware codec context: D3D11 when offered, else the first
// software format, else the first format.
AVPixelFormat selectHardwareFormat(AVCodecContext* context, const AVPixelFormat* formats);

// SECONDS on the media timeline as a timestamp of a stream with TIME_BASE seconds per tick,
// after START; clamped to what an int64 holds.
std::int64_t streamTimestamp(double seconds, double start, double timeBase);

}  // namespace CorvelaneVideo
