// The named mutex as a lock file: flock on a file in the per-user runtime folder, held by an
// open descriptor for the life of the process (close-on-exec, so a restarted child does not
// inherit it).
#include "platform/window/WinWindow.h"
#include "platform/window/detail/Session.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace win {

namespace {

struct LockFile : KernelObject {
    explicit LockFile(int descriptor) : fd(descriptor) {}
    ~LockFile() override { ::close(fd); }
    int fd;
};

}  // namespace

HANDLE CreateMutexW(void*, BOOL, LPCWSTR name)
{
    if (!name || !detail::ensureRuntimeFolder()) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return nullptr;
    }
    const std::string path = detail::lockPath(name);
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) {
        SetLastError(ERROR_ACCESS_DENIED);
        return nullptr;
    }
    int rc = 0;
    do {
        rc = flock(fd, LOCK_EX | LOCK_NB);
    } while (rc != 0 && errno == EINTR);
    SetLastError(rc == 0 ? ERROR_SUCCESS : ERROR_ALREADY_EXISTS);
    return new LockFile(fd);
}

}  // namespace win
