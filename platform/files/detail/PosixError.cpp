/*
 * Translates errno values through a fixed table searched in order. Several errno values share one
 * Windows code, so the mapping cannot be reversed. Values outside the table become
 * ERROR_GEN_FAILURE.
 */
#include "platform/files/detail/PosixError.h"

#include <array>
#include <cerrno>
#include <utility>

namespace platform::detail {

namespace {

constexpr std::array<std::pair<int, win::DWORD>, 11> errorTable = {{
    {ENOENT, win::ERROR_FILE_NOT_FOUND},
    {ENOTDIR, win::ERROR_PATH_NOT_FOUND},
    {ENAMETOOLONG, win::ERROR_PATH_NOT_FOUND},
    {EACCES, win::ERROR_ACCESS_DENIED},
    {EPERM, win::ERROR_ACCESS_DENIED},
    {EISDIR, win::ERROR_ACCESS_DENIED},
    {EROFS, win::ERROR_ACCESS_DENIED},
    {EEXIST, win::ERROR_FILE_EXISTS},
    {ENOMEM, win::ERROR_NOT_ENOUGH_MEMORY},
    {EINVAL, win::ERROR_INVALID_PARAMETER},
    {ELOOP, win::ERROR_CANT_ACCESS_FILE},
}};

}  // namespace

win::DWORD windowsErrorFor(int posixError)
{
    for (auto [posix, windows] : errorTable) {
        if (posix == posixError)
            return windows;
    }
    return win::ERROR_GEN_FAILURE;
}

void setLastErrorFromErrno()
{
    // errno is read here, so call this right after the failed call, before another library call
    // can overwrite it.
    win::SetLastError(windowsErrorFor(errno));
}

}  // namespace platform::detail
