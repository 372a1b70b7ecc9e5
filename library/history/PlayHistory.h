// What the library remembers about watching the file open in the main window: the resume
// position, plays to the end and the stream choices. GUI thread; writes through the service's
// database, which outlives it.
#pragma once

#include "media/probe/MediaInfo.h"

#include <cstdint>
#include <string>

namespace CorvelaneVideo {

class LibraryDatabase;

struct ResumePoint {
    double resume = 0.0;              // seconds; 0 = from the start
    std::int32_t audioStream = -1;    // -1: the default stream
    std::int32_t subtitleTrack = -2;  // -2: the automatic choice; -1: off
};

class PlayHistory {
public:
    explicit PlayHistory(LibraryDatabase& database);

    ResumePoint beginFile(const std::wstring& path, const MediaInfo& info);
    void tick(double position, std::int64_t nowMs);
    void flush();
    void markFinished();
    void close();
    void saveStreamChoice(std::int32_t audioStream, std::int32_t subtitleTrack);

private:
    LibraryDatabase& database_;
    std::wstring path_;
    double position_ = 0.0;
};

}  // namespace CorvelaneVideo
