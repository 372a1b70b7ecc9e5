#include "platform/crash/CrashFile.h"

#include "platform/crash/detail/ProcMaps.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

// UTF-16 to the UTF-8 bytes the file system takes; false when the result does not fit.
bool toNativePath(const char16_t* path, char* out, std::size_t size)
{
    FixedText<char, 4096> native;
    appendUtf8(native, path);
    if (native.isCut() || native.size() + 1 > size)
        return false;
    for (std::size_t i = 0; i <= native.size(); ++i)
        out[i] = native.data()[i];
    return true;
}

}  // namespace

CrashFile createCrashFile(const char16_t* path)
{
    char native[4096];
    if (!path || !toNativePath(path, native, sizeof native))
        return {};
    // Not O_EXCL: a stale file of that name must not cost the crash its files. Non-blocking, so
    // that a FIFO put at the predictable name cannot hold the dying process; not truncated
    // before fstat has shown a regular file, since O_TRUNC on anything else is unspecified.
    int fd = -1;
    do {
        fd = ::open(native, O_WRONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return {};
    struct stat status {};
    int truncated = -1;
    if (::fstat(fd, &status) == 0 && S_ISREG(status.st_mode)) {
        do {
            truncated = ::ftruncate(fd, 0);
        } while (truncated != 0 && errno == EINTR);
    }
    if (truncated != 0) {
        ::close(fd);
        return {};
    }
    return CrashFile{fd};
}

bool writeCrashFile(const CrashFile& file, const void* data, std::size_t size)
{
    if (!file.isOpen())
        return false;
    const char* bytes = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t wrote = ::write(file.descriptor, bytes, size);
        if (wrote < 0 && errno == EINTR)
            continue;
        if (wrote <= 0)
            return false;
        bytes += wrote;
        size -= std::size_t(wrote);
    }
    return true;
}

void closeCrashFile(CrashFile& file)
{
    if (file.isOpen())
        ::close(file.descriptor);
    file.descriptor = -1;
}

std::size_t crashModuleFileName(const void* module, char16_t* buffer, std::size_t size)
{
    if (!buffer || size == 0)
        return 0;
    buffer[0] = 0;
    return detail::moduleFileNameAt(reinterpret_cast<std::uintptr_t>(module), buffer, size);
}

}  // namespace platform
