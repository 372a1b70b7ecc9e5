// The images that stand for library items: poster images beside the videos and the thumbnail
// cache folder "thumbs" in the data folder, named by content, with its version file. Pure
// functions of their arguments and the file system; any thread.
#pragma once

#include "library/database/LibraryItem.h"

#include <QString>

namespace CorvelaneVideo {

// The cache version "thumbs/version.txt" must hold (white space around it aside).
inline constexpr const char* thumbnailCacheVersion = "2";

// 32 lower-case hexadecimal digits of the MD5 of the path, the size and the mtime (decimal)
// and ".bmp".
QString thumbnailFileName(const LibraryItem& item);

// The first poster image beside the video that exists as a regular file (links followed), or an
// empty text.
QString posterImageFor(const QString& videoPath);

// Whether the cache version file holds the current version. Only a regular file is read (a
// link, a FIFO or a device counts as stale, at once), and only its first bytes: a file longer
// than a version with some white space is stale too.
bool thumbnailCacheIsCurrent(const QString& thumbsFolder);
// Writes the version as a new file renamed into place, replacing whatever stood at its name (a
// link is never written through); false when that fails.
bool writeThumbnailCacheVersion(const QString& thumbsFolder);

}  // namespace CorvelaneVideo
