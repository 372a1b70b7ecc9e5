/*
 * Serves the Windows file calls on top of POSIX descriptors. CreateFileW wraps a descriptor in an
 * OpenFile, and the calls that take a handle get it back through openFile. ReadFile advances the
 * position stored there and SetFilePointerEx replaces it. These calls report failure through
 * SetLastError, while _wfopen returns a C stream and reports through errno. Counters and simulated
 * slow or failing reads come from the file test seam.
 */
#include "platform/files/WinFiles.h"

#include "platform/files/detail/FileSeamState.h"
#include "platform/files/detail/PosixError.h"
#include "platform/text/Unicode.h"

#include <array>
#include <chrono>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <utility>

namespace win {

namespace {

using platform::detail::setLastErrorFromErrno;

// Owns the descriptor: destroying the object closes it.
struct OpenFile final : KernelObject {
    OpenFile(int descriptor, bool slowed) : fd(descriptor), slowReads(slowed) {}
    ~OpenFile() override { ::close(fd); }
    int fd;
    bool slowReads;  // on the test seam's slow share
    std::int64_t position = 0;  // ReadFile's file pointer; pread leaves the descriptor's alone
};

// The cast gives null for a kernel object of another kind, so callers treat it like a null or
// invalid handle. Any other value must point to a live KernelObject.
OpenFile* openFile(HANDLE handle)
{
    if (!handle || handle == INVALID_HANDLE_VALUE)
        return nullptr;
    return dynamic_cast<OpenFile*>(static_cast<KernelObject*>(handle));
}

constexpr std::array<std::pair<DWORD, int>, 5> dispositionFlags = {{
    {CREATE_NEW, O_CREAT | O_EXCL},
    {CREATE_ALWAYS, O_CREAT | O_TRUNC},
    {OPEN_EXISTING, 0},
    {OPEN_ALWAYS, O_CREAT},
    {TRUNCATE_EXISTING, O_TRUNC},
}};

// With neither right requested the result is still O_RDONLY, so the file has to be readable even
// then.
int accessFlags(DWORD desiredAccess)
{
    const bool read = desiredAccess & GENERIC_READ;
    const bool write = desiredAccess & GENERIC_WRITE;
    return read && write ? O_RDWR : write ? O_WRONLY : O_RDONLY;
}

bool isDirectory(int fd)
{
    struct stat info {};
    return ::fstat(fd, &info) == 0 && S_ISDIR(info.st_mode);
}

// O_NONBLOCK keeps a FIFO from hanging the open; reads of regular files ignore it, and it is
// cleared right after anyway.
int openDescriptor(const std::string& path, int flags)
{
    int fd = -1;
    do {
        // O_CLOEXEC keeps the descriptor out of programs started later. The mode matters only when
        // a file is created, and the umask narrows it.
        fd = ::open(path.c_str(), flags | O_CLOEXEC | O_NONBLOCK, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd >= 0)
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

}  // namespace

HANDLE CreateFileW(LPCWSTR fileName, DWORD desiredAccess, DWORD /*shareMode*/,
                   void* /*securityAttributes*/, DWORD creationDisposition,
                   DWORD flagsAndAttributes, HANDLE /*templateFile*/)
{
    platform::detail::countCreateFile();
    // Marks an unknown disposition; 0 cannot, being the valid flags of OPEN_EXISTING.
    int disposition = -1;
    for (auto [value, flags] : dispositionFlags) {
        if (value == creationDisposition)
            disposition = flags;
    }
    if (!fileName || disposition < 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    // O_NOFOLLOW makes the open fail when the last path component is a symbolic link.
    const int links = (flagsAndAttributes & FILE_FLAG_OPEN_REPARSE_POINT) ? O_NOFOLLOW : 0;
    const int fd = openDescriptor(platform::utf16ToUtf8(fileName), accessFlags(desiredAccess) | disposition | links);
    if (fd < 0) {
        setLastErrorFromErrno();
        return INVALID_HANDLE_VALUE;
    }
    // POSIX lets a directory be opened for reading, so it has to be turned away here, with the
    // error Windows gives for it.
    if (isDirectory(fd)) {
        ::close(fd);
        SetLastError(ERROR_ACCESS_DENIED);
        return INVALID_HANDLE_VALUE;
    }
    SetLastError(ERROR_SUCCESS);
    return new OpenFile(fd, platform::detail::slowedPath(platform::utf16ToUtf8(fileName)));
}

BOOL ReadFile(HANDLE handle, void* buffer, DWORD bytesToRead, LPDWORD bytesRead, void* overlapped)
{
    platform::detail::countReadFile(bytesToRead);
    OpenFile* file = openFile(handle);
    // Cleared before the checks, so that every failure below reports zero bytes.
    if (bytesRead)
        *bytesRead = 0;
    if (!file || overlapped || (!buffer && bytesToRead > 0)) {
        SetLastError(file ? ERROR_INVALID_PARAMETER : ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (file->slowReads)
        std::this_thread::sleep_for(platform::detail::slowReadDelay());
    std::uint64_t wanted = bytesToRead;
    // A read that would cross the seam's failure offset is shortened to end there, and the next
    // one fails. With the offset at 100, a request for 50 bytes at position 80 gets at most 20.
    if (auto failFrom = platform::detail::readFailureOffset()) {
        if (std::uint64_t(file->position) >= *failFrom) {
            platform::detail::countReadFailure();
            SetLastError(ERROR_NETNAME_DELETED);
            return FALSE;
        }
        wanted = std::min<std::uint64_t>(wanted, *failFrom - file->position);
    }
    auto* out = static_cast<unsigned char*>(buffer);
    std::uint64_t done = 0;
    // pread may return fewer bytes than asked for, so the loop goes on until the request is
    // filled, the file ends or an error occurs. Reading at the end of the file succeeds with zero
    // bytes.
    while (done < wanted) {
        const ssize_t n = ::pread(file->fd, out + done, wanted - done, file->position + done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            if (done > 0)
                break;  // the bytes read so far are the result; the next call reports the error
            setLastErrorFromErrno();
            return FALSE;
        }
        if (n == 0)
            break;
        done += static_cast<std::uint64_t>(n);
    }
    file->position += static_cast<std::int64_t>(done);
    if (bytesRead)
        *bytesRead = static_cast<DWORD>(done);
    return TRUE;
}

BOOL SetFilePointerEx(HANDLE handle, LARGE_INTEGER distance, PLARGE_INTEGER newPosition,
                      DWORD moveMethod)
{
    OpenFile* file = openFile(handle);
    if (!file) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    std::int64_t base = 0;
    if (moveMethod == FILE_CURRENT) {
        base = file->position;
    } else if (moveMethod == FILE_END) {
        LARGE_INTEGER size;
        // GetFileSizeEx has already set the last error when it fails.
        if (!GetFileSizeEx(handle, &size))
            return FALSE;
        base = size.QuadPart;
    } else if (moveMethod != FILE_BEGIN) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // In a file of 100 bytes, -30 from FILE_END gives 70, while -101 gives -1 and is refused with
    // the position unchanged. A target past the end is accepted; a read there finds no bytes.
    const std::int64_t target = base + distance.QuadPart;
    if (target < 0) {
        SetLastError(ERROR_NEGATIVE_SEEK);
        return FALSE;
    }
    file->position = target;
    if (newPosition)
        newPosition->QuadPart = target;
    return TRUE;
}

BOOL GetFileSizeEx(HANDLE handle, PLARGE_INTEGER size)
{
    OpenFile* file = openFile(handle);
    if (!file || !size) {
        SetLastError(file ? ERROR_INVALID_PARAMETER : ERROR_INVALID_HANDLE);
        return FALSE;
    }
    struct stat info {};
    if (::fstat(file->fd, &info) != 0) {
        setLastErrorFromErrno();
        return FALSE;
    }
    size->QuadPart = info.st_size;
    return TRUE;
}

DWORD GetFileType(HANDLE handle)
{
    OpenFile* file = openFile(handle);
    struct stat info {};
    // A failed fstat is reported as an invalid handle too, whatever errno says.
    if (!file || ::fstat(file->fd, &info) != 0) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FILE_TYPE_UNKNOWN;
    }
    SetLastError(ERROR_SUCCESS);
    if (S_ISREG(info.st_mode))
        return FILE_TYPE_DISK;
    if (S_ISFIFO(info.st_mode) || S_ISSOCK(info.st_mode))
        return FILE_TYPE_PIPE;
    // Whatever is neither a regular file, a pipe nor a socket lands here.
    return FILE_TYPE_CHAR;
}

// Opens a C stream from UTF-16 arguments; the caller closes it with fclose.
FILE* _wfopen(LPCWSTR fileName, LPCWSTR mode)
{
    platform::detail::countWfopen();
    if (!fileName || !mode) {
        errno = EINVAL;
        return nullptr;
    }
    std::string narrowMode;
    // Only these plain mode letters pass, so the cast to char loses nothing. A mode with an
    // encoding suffix such as "r, ccs=UTF-8" fails with EINVAL at the comma.
    for (LPCWSTR c = mode; *c; ++c) {
        if (*c == u't')
            continue;  // text mode: there is no newline translation here
        if (*c != u'r' && *c != u'w' && *c != u'a' && *c != u'+' && *c != u'b' && *c != u'x') {
            errno = EINVAL;
            return nullptr;
        }
        narrowMode += static_cast<char>(*c);
    }
    const std::string path = platform::utf16ToUtf8(fileName);
    FILE* stream = nullptr;
    do {
        // The added "e" is the C library's mode letter for close-on-exec: "rt" is opened as "re".
        stream = std::fopen(path.c_str(), (narrowMode + "e").c_str());
    } while (!stream && errno == EINTR);
    // fopen can open a directory for reading and only the reads would fail, so it is refused at
    // once.
    if (stream && isDirectory(::fileno(stream))) {
        std::fclose(stream);
        // Set after fclose, which may change errno itself.
        errno = EACCES;
        return nullptr;
    }
    return stream;
}

}  // namespace win
