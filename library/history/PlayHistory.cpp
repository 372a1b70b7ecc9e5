/*
 * Turns a stream of playback positions into few database writes. beginFile saves what the previous
 * file still owes, finds or adds the new file's row and hands back its resume point; from then on
 * tick collects positions and saves them at intervals, while flush and close write what is left.
 * An empty path means no file is tracked, and then position, stream and finish calls do nothing.
 */
#include "library/history/PlayHistory.h"

#include "library/database/ItemFromMedia.h"
#include "library/database/LibraryDatabase.h"
#include "platform/files/FileInfo.h"

namespace CorvelaneVideo {

PlayHistory::PlayHistory(LibraryDatabase& database) : database(database) {}

bool PlayHistory::finished() const
{
    return duration > 0.0 && position >= 0.95 * duration;
}

// A position in the last 5 % is saved once per open file: with a duration of 100, the first write
// at 95 sets counted and later ones past it return early, so one viewing is not stored as finished
// again and again.
void PlayHistory::write()
{
    dirty = false;
    if (finished()) {
        if (counted)
            return;
        counted = true;
    }
    database.savePlayState(path, position, duration);
}

void PlayHistory::writePending()
{
    if (tracking() && dirty)
        write();
}

void PlayHistory::forget()
{
    path.clear();
    dirty = false;
    counted = false;
    position = 0.0;
    lastSaveMs = -1;
}

ResumePoint PlayHistory::beginFile(const std::filesystem::path& file, const MediaInfo& info)
{
    writePending();
    forget();
    ResumePoint result;
    const StreamInfo* video = firstVideoStream(info);
    if (!video)
        return result;
    std::optional<LibraryItem> item = database.itemByPath(file);
    if (!item) {
        std::error_code error;
        const std::int64_t size = platform::fileSizeOf(file, error);
        const std::int64_t mtime = platform::fileTimeSeconds(file, error);
        if (!database.upsertItem(itemFromMedia(file, size, mtime, info, *video)))
            return result;
        item = database.itemByPath(file);
        if (!item)
            return result;
    }
    path = file;
    duration = item->duration > 0.0 ? item->duration : info.duration;
    if (isInProgress(item->duration, item->last_position))
        result.resume = item->last_position;
    result.audioStream = item->audio_stream;
    result.subtitleTrack = item->subtitle_track;
    return result;
}

void PlayHistory::tick(double seconds, std::int64_t nowMs)
{
    if (!tracking())
        return;
    position = seconds;
    dirty = true;
    // The first tick only starts the clock: after a tick at 1000 ms, one at 5999 saves nothing and
    // one at 6000 does.
    if (lastSaveMs == -1) {
        lastSaveMs = nowMs;
        return;
    }
    if (nowMs - lastSaveMs < saveIntervalMs)
        return;
    saveNow();
    lastSaveMs = nowMs;
}

void PlayHistory::flush()
{
    writePending();
}

void PlayHistory::markFinished()
{
    if (!tracking())
        return;
    if (!counted) {
        database.savePlayState(path, duration > 0.0 ? duration : position, duration);
        counted = true;
    }
    // Keeps a later close from writing the last tick's position over the end.
    dirty = false;
}

void PlayHistory::close()
{
    writePending();
    forget();
}

void PlayHistory::saveStreamChoice(int audioStream, int subtitleTrack)
{
    if (tracking())
        database.saveStreamChoice(path, audioStream, subtitleTrack);
}

void PlayHistory::saveNow()
{
    if (tracking())
        write();
}

}  // namespace CorvelaneVideo
