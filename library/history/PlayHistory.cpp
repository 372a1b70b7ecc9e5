#include "library/history/PlayHistory.h"

namespace CorvelaneVideo {

PlayHistory::PlayHistory(LibraryDatabase& database) : database_(database) {}

ResumePoint PlayHistory::beginFile(const std::wstring& path, const MediaInfo&)
{
    path_ = path;
    position_ = 0.0;
    return {};
}

void PlayHistory::tick(double position, std::int64_t) { position_ = position; }

void PlayHistory::flush() {}

void PlayHistory::markFinished() {}

void PlayHistory::close() { path_.clear(); }

void PlayHistory::saveStreamChoice(std::int32_t, std::int32_t) {}

}  // namespace CorvelaneVideo
