// A picture sink for controller tests: records every call with its steady-clock time, the
// picture's time and its index (the clips' luma holds the picture number), and whether the call
// came on the GUI thread. Called on the GUI thread; read by the test on the same thread.
#pragma once

#include "media/picture/VideoFrame.h"
#include "render/widget/IVideoSink.h"

#include <chrono>
#include <vector>

namespace CorvelaneTest {

class RecordingSink : public CorvelaneVideo::IVideoSink {
public:
    struct Shown {
        std::chrono::steady_clock::time_point at;
        double time = 0.0;
        int index = -1;  // luma of the first sample
    };

    void presentFrame(const CorvelaneVideo::VideoFrame& frame) override;
    void clearPicture() override;
    void setSubtitleTrack(std::shared_ptr<CorvelaneVideo::SubtitleTrackData> track) override;
    void setSubtitleTime(double seconds) override;

    std::vector<Shown> shown;
    int clears = 0;
    int trackCalls = 0;
    std::shared_ptr<CorvelaneVideo::SubtitleTrackData> track;  // the last one handed over
    std::vector<double> subtitleTimes;
    bool offGuiThread = false;

private:
    void checkThread();
};

}  // namespace CorvelaneTest
