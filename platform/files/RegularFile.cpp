#include "platform/files/RegularFile.h"

#include "platform/files/detail/FileSeamState.h"

#include <cerrno>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

// O_NONBLOCK keeps a FIFO from hanging the open; it is cleared once fstat has shown a regular
// file, for which it means nothing anyway.
std::FILE* openRegular(const std::filesystem::path& path, int flags, const char* mode)
{
    detail::countRegularFileOpen();
    int fd = -1;
    do {
        fd = ::open(path.c_str(), flags | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return nullptr;
    struct stat info {};
    const int status = ::fcntl(fd, F_GETFL);
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || status < 0 ||
        ::fcntl(fd, F_SETFL, status & ~O_NONBLOCK) != 0) {
        ::close(fd);
        return nullptr;
    }
    std::FILE* file = ::fdopen(fd, mode);
    if (!file)
        ::close(fd);
    return file;
}

bool writeAll(int fd, const char* bytes, std::size_t size)
{
    while (size > 0) {
        const ssize_t wrote = ::write(fd, bytes, size);
        if (wrote < 0 && errno == EINTR)
            continue;
        if (wrote <= 0)
            return false;
        bytes += wrote;
        size -= static_cast<std::size_t>(wrote);
    }
    return true;
}

// A short name of its own, so that a long target name still leaves room for it.
std::string newFileTemplate(const std::filesystem::path& path)
{
    const std::filesystem::path folder = path.parent_path();
    return (folder.empty() ? std::filesystem::path(".") : folder).native() + "/.new-XXXXXX";
}

}  // namespace

std::FILE* openRegularFileForReading(const std::filesystem::path& path)
{
    return openRegular(path, O_RDONLY, "rb");
}

std::FILE* openRegularFileForAppending(const std::filesystem::path& path)
{
    return openRegular(path, O_WRONLY | O_APPEND | O_CREAT, "ab");
}

bool replaceFile(const std::filesystem::path& path, const void* data, std::size_t size)
{
    std::string newFile = newFileTemplate(path);
    // mkostemp creates with O_EXCL: nothing at the new name is followed or reused.
    const int fd = ::mkostemp(newFile.data(), O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool written = writeAll(fd, static_cast<const char*>(data), size);
    const bool closed = ::close(fd) == 0;
    if (written && closed && ::rename(newFile.c_str(), path.c_str()) == 0)
        return true;
    ::unlink(newFile.c_str());
    return false;
}

}  // namespace platform
