#include "platform/files/FileInfo.h"

#include "platform/text/Paths.h"

#include <cerrno>
#include <sys/stat.h>

namespace platform {

namespace {

constexpr std::int64_t secondsFrom1601To1970 = 11644473600;
constexpr std::int64_t ticksPerSecond = 10'000'000;

bool statFollowingLinks(const std::filesystem::path& path, struct stat& status, std::error_code& error)
{
    int result = 0;
    do {
        result = ::stat(pathToUtf8(path).c_str(), &status);
    } while (result != 0 && errno == EINTR);
    if (result != 0) {
        error.assign(errno, std::generic_category());
        return false;
    }
    error.clear();
    return true;
}

}  // namespace

std::int64_t fileSizeOf(const std::filesystem::path& path, std::error_code& error)
{
    struct stat status {};
    if (!statFollowingLinks(path, status, error))
        return -1;
    if (!S_ISREG(status.st_mode)) {
        error = std::make_error_code(std::errc::is_a_directory);
        return -1;
    }
    return static_cast<std::int64_t>(status.st_size);
}

std::int64_t fileTimeSecondsFromUnix(std::int64_t seconds, std::int64_t nanoseconds)
{
    // In 100 ns ticks since 1601, as the system's file time counts, then truncated to seconds;
    // 128 bits so that no status value can overflow on the way.
    const __int128 ticks = (static_cast<__int128>(seconds) + secondsFrom1601To1970) * ticksPerSecond +
                           nanoseconds / 100;
    const __int128 whole = ticks / ticksPerSecond;
    if (whole < unreadableFileTimeSeconds)
        return unreadableFileTimeSeconds;
    if (whole > INT64_MAX / ticksPerSecond)
        return INT64_MAX / ticksPerSecond;
    return static_cast<std::int64_t>(whole);
}

FileWriteStamp fileWriteStamp(const std::filesystem::path& path, std::error_code& error)
{
    struct stat status {};
    if (!statFollowingLinks(path, status, error))
        return {};
    if (!S_ISREG(status.st_mode)) {
        error = std::make_error_code(std::errc::is_a_directory);
        return {};
    }
    const __int128 ticks = (static_cast<__int128>(status.st_mtim.tv_sec) + secondsFrom1601To1970) * ticksPerSecond +
                           status.st_mtim.tv_nsec / 100;
    const __int128 clamped = ticks < INT64_MIN ? INT64_MIN : ticks > INT64_MAX ? INT64_MAX : ticks;
    return {static_cast<std::int64_t>(status.st_size), static_cast<std::int64_t>(clamped)};
}

std::int64_t fileTimeSeconds(const std::filesystem::path& path, std::error_code& error)
{
    struct stat status {};
    if (!statFollowingLinks(path, status, error))
        return unreadableFileTimeSeconds;
    return fileTimeSecondsFromUnix(status.st_mtim.tv_sec, status.st_mtim.tv_nsec);
}

}  // namespace platform
