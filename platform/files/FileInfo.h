// File status reads the library and the probe make: the size and the last-write time of a file,
// links followed. Pure functions of the file system; any thread.
#pragma once

#include <cstdint>
#include <filesystem>
#include <system_error>

namespace platform {

// The smallest file time in whole seconds (the smallest 100 ns count, truncated): the value a
// last-write time stands at when it cannot be read.
constexpr std::int64_t unreadableFileTimeSeconds = -922337203685;

// The size in bytes; -1 with ERROR set when it cannot be read (a folder counts as a failure).
std::int64_t fileSizeOf(const std::filesystem::path& path, std::error_code& error);

// The last-write time in whole seconds since 1601-01-01 UTC (the 100 ns count divided by
// 10 000 000, truncated toward zero); unreadableFileTimeSeconds with ERROR set on failure.
std::int64_t fileTimeSeconds(const std::filesystem::path& path, std::error_code& error);

// The same from a status record's seconds and nanoseconds since 1970 (st_mtim).
std::int64_t fileTimeSecondsFromUnix(std::int64_t seconds, std::int64_t nanoseconds);

// The size and the last-write time in 100 ns units since 1601-01-01 UTC, from one status read:
// what tells that a file changed between two looks at it, finer than whole seconds.
struct FileWriteStamp {
    std::int64_t size = -1;
    std::int64_t ticks = 0;
    bool operator==(const FileWriteStamp&) const = default;
};
// ERROR set, and the default stamp, when the status cannot be read or is not a regular file's.
FileWriteStamp fileWriteStamp(const std::filesystem::path& path, std::error_code& error);
// The stamp's last-write time in whole seconds, as fileTimeSeconds gives it.
std::int64_t fileTimeSecondsOf(const FileWriteStamp& stamp);

// True when the file or folder at PATH exists and refuses being written to, as Windows' read-only
// attribute does: by the permission bits of the class this user falls in (owner, group or other;
// judged from the bits, so the answer is the same for the superuser, who may write anyway), an
// immutable or append-only attribute, or a volume mounted read-only. False when it cannot be told.
bool isWriteProtected(const std::filesystem::path& path);

}  // namespace platform
