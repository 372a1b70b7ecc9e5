// Where the playback controller hands its pictures and subtitle state. Called on the GUI thread
// only; the frame is read during the call, the track is shared (never changed once handed over).
#pragma once

#include <memory>

namespace CorvelaneVideo {

struct VideoFrame;
struct SubtitleTrackData;

class IVideoSink {
public:
    virtual ~IVideoSink() = default;
    virtual void presentFrame(const VideoFrame& frame) = 0;
    virtual void clearPicture() = 0;
    // Empty for no track.
    virtual void setSubtitleTrack(std::shared_ptr<SubtitleTrackData> track) = 0;
    // The clock minus the subtitle delay, in seconds.
    virtual void setSubtitleTime(double seconds) = 0;
};

}  // namespace CorvelaneVideo
