// Play state: the resume position, the last-played stamp, the play count and stream choices.
#include "library/database/LibraryDatabase.h"

#include "library/database/LibraryPath.h"
#include "library/database/detail/Statement.h"
#include "library/database/detail/UnixTime.h"

namespace CorvelaneVideo {

bool LibraryDatabase::savePlayState(const std::filesystem::path& path, double position, double duration)
{
    // From 95 percent on a play counts as finished: with a duration of 100, position 96 stores 0
    // and adds one play, while 90 is stored as the resume point. A duration of 0 never finishes,
    // so the position is kept.
    const bool finished = duration > 0.0 && position >= 0.95 * duration;
    detail::Statement statement(connection,
                                "UPDATE items SET last_position = ?2, last_played = ?3, play_count = "
                                "play_count + ?4 WHERE path = ?1");
    statement.bind(1, libraryPath(path));
    statement.bind(2, (finished || position <= 0.0) ? 0.0 : position);
    statement.bind(3, detail::unixNow());
    statement.bind(4, std::int64_t(finished ? 1 : 0));
    // A path without an item updates no row and is not reported.
    return statement.run();
}

bool LibraryDatabase::saveStreamChoice(const std::filesystem::path& path, int audioStream, int subtitleTrack)
{
    // Both columns are written together, so a caller changing one must pass the other's current
    // value too.
    detail::Statement statement(connection,
                                "UPDATE items SET audio_stream = ?2, subtitle_track = ?3 WHERE path = ?1");
    statement.bind(1, libraryPath(path));
    statement.bind(2, std::int32_t(audioStream));
    statement.bind(3, std::int32_t(subtitleTrack));
    return statement.run();
}

}  // namespace CorvelaneVideo
