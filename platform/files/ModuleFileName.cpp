/*
 * Reports the running program's path in the manner of the Windows call, with the result also told
 * through SetLastError. A path set by a test takes precedence over the link in /proc and is read
 * under a mutex, so it may change while other threads ask.
 */
#include "platform/files/ModuleFileName.h"

#include "platform/text/Unicode.h"

#include <algorithm>
#include <climits>
#include <mutex>
#include <unistd.h>

namespace win {

namespace {

std::mutex testPathMutex;
std::optional<std::u16string> testPath;

std::optional<std::u16string> programPath()
{
    {
        std::lock_guard lock(testPathMutex);
        if (testPath)
            return testPath;
    }
    char target[PATH_MAX];
    const ssize_t length = ::readlink("/proc/self/exe", target, sizeof target);
    // readlink cuts a long target silently and adds no terminator, so a completely filled buffer
    // counts as failure.
    if (length <= 0 || length >= static_cast<ssize_t>(sizeof target))
        return std::nullopt;
    return platform::utf8ToUtf16(std::string_view(target, std::size_t(length)));
}

}  // namespace

DWORD GetModuleFileNameW(HMODULE module, LPWSTR fileName, DWORD size)
{
    if (module) {
        SetLastError(ERROR_MOD_NOT_FOUND);  // only the program's own file is known
        return 0;
    }
    const std::optional<std::u16string> path = programPath();
    if (!path) {
        SetLastError(ERROR_GEN_FAILURE);
        return 0;
    }
    if (!fileName || size == 0) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    // The terminator needs a unit too: a 10-unit path with size 10 yields 9 units and returns 10,
    // while size 11 fits and also returns 10.
    if (path->size() >= size) {
        std::copy_n(path->begin(), size - 1, fileName);
        fileName[size - 1] = u'\0';
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return size;
    }
    std::copy(path->begin(), path->end(), fileName);
    fileName[path->size()] = u'\0';
    SetLastError(ERROR_SUCCESS);
    return static_cast<DWORD>(path->size());
}

void setModuleFileNameForTest(std::optional<std::u16string> path)
{
    std::lock_guard lock(testPathMutex);
    testPath = std::move(path);
}

}  // namespace win
