/*
 * Reads a block at a given offset by moving the handle's file pointer and looping over ReadFile
 * until the length is met or the file ends. The pointer belongs to the handle, so calls on the
 * same handle must not overlap.
 */
#include "media/input/detail/ReadAt.h"

#include "platform/files/WinFiles.h"

#include <algorithm>

namespace CorvelaneVideo::detail {

namespace {
constexpr std::uint64_t largestReadFile = 1048576;
}

std::int64_t readAt(win::HANDLE file, std::uint64_t offset, std::uint8_t* buffer, std::uint64_t length)
{
    const win::LARGE_INTEGER distance{static_cast<std::int64_t>(offset)};
    if (!win::SetFilePointerEx(file, distance, nullptr, win::FILE_BEGIN))
        return -1;
    std::uint64_t total = 0;
    while (total < length) {
        const auto piece = static_cast<win::DWORD>(std::min(length - total, largestReadFile));
        win::DWORD got = 0;
        // An error after some progress still returns the bytes already read.
        if (!win::ReadFile(file, buffer + total, piece, &got, nullptr))
            return total > 0 ? static_cast<std::int64_t>(total) : -1;
        if (got == 0)
            break;
        total += got;
    }
    return static_cast<std::int64_t>(total);
}

}  // namespace CorvelaneVideo::detail
