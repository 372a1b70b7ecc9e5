/*
 * Each override checks the calling thread first and then stores the call in plain lists and
 * counters without a lock; the thread flag latches and is not cleared here.
 */
#include "tests/playback/RecordingSink.h"

#include <QCoreApplication>
#include <QThread>

namespace CorvelaneTest {

void RecordingSink::checkThread()
{
    if (QThread::currentThread() != QCoreApplication::instance()->thread())
        offGuiThread = true;
}

void RecordingSink::presentFrame(const CorvelaneVideo::VideoFrame& frame)
{
    checkThread();
    // A frame without luma gets index -1, which matches no picture number.
    shown.push_back({std::chrono::steady_clock::now(), frame.time, frame.luma.empty() ? -1 : int(frame.luma[0])});
}

void RecordingSink::clearPicture()
{
    checkThread();
    ++clears;
}

void RecordingSink::setSubtitleTrack(std::shared_ptr<CorvelaneVideo::SubtitleTrackData> handed)
{
    checkThread();
    ++trackCalls;
    track = std::move(handed);
}

void RecordingSink::setSubtitleTime(double seconds)
{
    checkThread();
    subtitleTimes.push_back(seconds);
}

}  // namespace CorvelaneTest
