#include "platform/files/WinFiles.h"

#include "platform/text/Unicode.h"

#include <algorithm>
#include <climits>
#include <unistd.h>

namespace win {

DWORD GetModuleFileNameW(HMODULE module, LPWSTR fileName, DWORD size)
{
    if (module) {
        SetLastError(ERROR_MOD_NOT_FOUND);  // only the program's own file is known
        return 0;
    }
    char target[PATH_MAX];
    const ssize_t length = ::readlink("/proc/self/exe", target, sizeof target);
    if (length <= 0 || length == static_cast<ssize_t>(sizeof target)) {
        SetLastError(ERROR_GEN_FAILURE);
        return 0;
    }
    const std::u16string path = platform::utf8ToUtf16(std::string_view(target, std::size_t(length)));
    if (!fileName || size == 0) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    if (path.size() >= size) {
        std::copy_n(path.begin(), size - 1, fileName);
        fileName[size - 1] = u'\0';
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return size;
    }
    std::copy(path.begin(), path.end(), fileName);
    fileName[path.size()] = u'\0';
    SetLastError(ERROR_SUCCESS);
    return static_cast<DWORD>(path.size());
}

}  // namespace win
