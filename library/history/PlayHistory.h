// The recorder of the open file's play state in the library: resume position, last played,
// play count and stream choices. GUI thread only; writes through a LibraryDatabase it does not
// own (the service's), which must outlive it. Times come from the caller's millisecond clock.
#pragma once

#include "library/history/ResumePoint.h"
#include "media/probe/MediaInfo.h"

#include <cstdint>
#include <filesystem>

namespace CorvelaneVideo {

class LibraryDatabase;

class PlayHistory {
public:
    explicit PlayHistory(LibraryDatabase& database);

    // Writes what is pending for the previous file, then tracks PATH when it has video (adding
    // it to the library when it is not there yet).
    ResumePoint beginFile(const std::filesystem::path& path, const MediaInfo& info);
    // Records the position; writes at most every 5000 ms of NOWMS.
    void tick(double position, std::int64_t nowMs);
    void flush();
    void markFinished();
    void close();
    void saveStreamChoice(int audioStream, int subtitleTrack);
    void saveNow();

    static constexpr std::int64_t saveIntervalMs = 5000;

private:
    bool tracking() const { return !path.empty(); }
    bool finished() const;
    void write();
    void writePending();
    void forget();

    LibraryDatabase& database;
    std::filesystem::path path;
    double duration = 0.0;
    double position = 0.0;
    bool dirty = false;
    bool counted = false;
    std::int64_t lastSaveMs = -1;
};

}  // namespace CorvelaneVideo
