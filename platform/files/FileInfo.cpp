/*
 * Answers questions about a path's size, last-write time and write protection, each beginning with
 * a stat that follows links. When that stat fails, the query returns its own fallback value, and
 * the write-protection check answers false without passing on the error. Times share one
 * conversion to 100 ns ticks, so stamps and whole seconds agree. Nothing is kept between calls.
 */
#include "platform/files/FileInfo.h"

#include "platform/text/Paths.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <vector>

namespace platform {

namespace {

// 369 years with 89 leap days are 134774 days, times 86400 seconds.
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

// The effective group is compared first because getgroups need not list it. If the list grows
// between the two getgroups calls, the second returns -1, the loop does not run and the answer is
// false.
bool inGroup(gid_t group)
{
    if (group == ::getegid())
        return true;
    const int count = ::getgroups(0, nullptr);
    if (count <= 0)
        return false;
    std::vector<gid_t> groups(static_cast<std::size_t>(count));
    const int read = ::getgroups(count, groups.data());
    for (int i = 0; i < read; ++i) {
        if (groups[static_cast<std::size_t>(i)] == group)
            return true;
    }
    return false;
}

// One class alone decides, as in the kernel's own check: with mode 0464 the owner is refused
// although the group may write.
bool permissionBitsAllowWriting(const struct stat& status)
{
    if (status.st_uid == ::geteuid())
        return (status.st_mode & S_IWUSR) != 0;
    if (inGroup(status.st_gid))
        return (status.st_mode & S_IWGRP) != 0;
    return (status.st_mode & S_IWOTH) != 0;
}

// Opened without blocking, so a FIFO at the path never holds the caller.
bool hasImmutableAttribute(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return false;
    int flags = 0;
    const bool read = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    ::close(fd);
    // Where the file system lacks this ioctl, read is false and the attribute counts as absent.
    return read && (flags & (FS_IMMUTABLE_FL | FS_APPEND_FL)) != 0;
}

bool onReadOnlyVolume(const std::string& path)
{
    struct statvfs volume {};
    return ::statvfs(path.c_str(), &volume) == 0 && (volume.f_flag & ST_RDONLY) != 0;
}

// In 100 ns ticks since 1601, as the system's file time counts; 128 bits so that no status
// value can overflow on the way, then held to the 64 bits a file time has.
std::int64_t fileTicksFromUnix(std::int64_t seconds, std::int64_t nanoseconds)
{
    const __int128 ticks = (static_cast<__int128>(seconds) + secondsFrom1601To1970) * ticksPerSecond +
                           nanoseconds / 100;
    return static_cast<std::int64_t>(std::clamp<__int128>(ticks, INT64_MIN, INT64_MAX));
}

}  // namespace

bool isWriteProtected(const std::filesystem::path& path)
{
    struct stat status {};
    std::error_code error;
    if (!statFollowingLinks(path, status, error))
        return false;
    const std::string text = pathToUtf8(path);
    // The attribute check comes last since it must open the path, and it is limited to files and
    // folders because opening a device can have effects of its own.
    return !permissionBitsAllowWriting(status) || onReadOnlyVolume(text) ||
           ((S_ISREG(status.st_mode) || S_ISDIR(status.st_mode)) && hasImmutableAttribute(text));
}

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
    // Division truncates toward zero: half a second before 1601 is -5000000 ticks and gives 0, not
    // -1.
    return fileTicksFromUnix(seconds, nanoseconds) / ticksPerSecond;
}

std::int64_t fileTimeSecondsOf(const FileWriteStamp& stamp)
{
    // Every 64-bit count divided lies between unreadableFileTimeSeconds and the largest.
    return stamp.ticks / ticksPerSecond;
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
    return {static_cast<std::int64_t>(status.st_size), fileTicksFromUnix(status.st_mtim.tv_sec, status.st_mtim.tv_nsec)};
}

// Unlike fileWriteStamp, this takes folders and other non-regular files too.
std::int64_t fileTimeSeconds(const std::filesystem::path& path, std::error_code& error)
{
    struct stat status {};
    if (!statFollowingLinks(path, status, error))
        return unreadableFileTimeSeconds;
    return fileTimeSecondsFromUnix(status.st_mtim.tv_sec, status.st_mtim.tv_nsec);
}

}  // namespace platform
