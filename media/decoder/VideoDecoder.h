// One file's video stream decoded on a thread of its own into a short queue of pictures.
// Owned and driven by one thread (its owner's); the decode thread it starts is the only other
// thread inside. No call waits on decoding, apart from the join in stop(); none throws for
// media errors. Never copied: owners hold it by pointer.
#pragma once

#include "media/picture/VideoFrame.h"

#include <filesystem>
#include <memory>
#include <string>

namespace CorvelaneVideo {

class VideoDecoder {
public:
    VideoDecoder();
    ~VideoDecoder();
    VideoDecoder(const VideoDecoder&) = delete;
    VideoDecoder& operator=(const VideoDecoder&) = delete;

    // 0: software only; 1: Direct3D 11 when the decoder offers it, else software. Before open.
    void setHardwareMode(int mode);

    // True: the decode thread runs in the background processing mode (lower processor and disk
    // priority, never real-time) instead of the "Playback" task. Before start.
    void setBackgroundMode(bool background);

    // True: a key-frame seek queues the key frame's picture alone, drained from the codec at
    // once instead of after the packets its frame threads and reordering hold back, and its
    // request then ends. For owners that show one picture per request. Before start.
    void setSinglePictureSeeks(bool single);

    // Opens the file and its decoder; clears ERROR first and sets it on failure.
    bool open(const std::filesystem::path& path, std::string& error);

    // Starts the decode thread; nothing when one runs or the decoder is not open.
    void start();
    // Ends and joins the decode thread.
    void stop();

    // The oldest queued picture, or empty; never waits.
    std::shared_ptr<VideoFrame> frontFrame();
    void popFrame();
    // Decoding of the current request has ended, nothing is queued and no seek is pending.
    bool atEnd();

    // Exact seek: pictures before SECONDS are dropped.
    void seek(double seconds);
    // Queues pictures from the key frame at or before SECONDS on.
    void seekToKeyFrame(double seconds);
    // The latest key frame at or before SECONDS (within 1 ms), never later than SECONDS.
    double keyFrameBefore(double seconds);

    std::string errorText();
    std::string lastSeekTiming();
    std::string description();
    int decodeErrorCount();
    int hardwareFallbackCount();
    double duration();
    double frameRate();

    struct Impl;

private:
    std::unique_ptr<Impl> impl;
};

}  // namespace CorvelaneVideo
