/*
 * The constructor tries the immutable flag first, falls back to the permission bits, and then
 * trusts neither: it tries to create a file and takes the outcome as the answer. The destructor
 * undoes both.
 */
#include "tests/support/ClosedFolder.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace CorvelaneTest {

namespace {

// Reads the current flags and changes one bit, so the folder's other attributes survive. False
// when the folder cannot be opened or the file system or the user's rights do not allow the
// change.
bool setImmutable(const std::filesystem::path& folder, bool on)
{
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    int flags = 0;
    bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    if (done) {
        flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
        done = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    ::close(fd);
    return done;
}

// Whether a new file can be made in FOLDER right now.
bool takesNewFiles(const std::filesystem::path& folder)
{
    const std::filesystem::path probe = folder / ".probe";
    // With O_EXCL only a newly made file counts as success; opening an existing one would prove
    // nothing.
    const int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    ::close(fd);
    ::unlink(probe.c_str());
    return true;
}

}  // namespace

ClosedFolder::ClosedFolder(std::filesystem::path folder) : folder_(std::move(folder))
{
    immutable_ = setImmutable(folder_, true);
    if (!immutable_) {
        std::error_code ignored;
        std::filesystem::permissions(folder_, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec,
                                     ignored);
    }
    closed_ = !takesNewFiles(folder_);
}

ClosedFolder::~ClosedFolder()
{
    // The flag goes first, since an immutable folder refuses a change of permissions.
    if (immutable_)
        setImmutable(folder_, false);
    std::error_code ignored;
    std::filesystem::permissions(folder_, std::filesystem::perms::owner_all, ignored);
}

}  // namespace CorvelaneTest
