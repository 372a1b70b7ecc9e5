#include "platform/files/ModuleFileName.h"

#include <unistd.h>

#include <algorithm>
#include <climits>
#include <mutex>

namespace win {
namespace {

std::mutex testPathMutex;
std::optional<std::u16string> testPath;

// UTF-8 to UTF-16; invalid bytes become U+FFFD, as Windows' converter does.
std::u16string utf16FromUtf8(const std::string& text)
{
    std::u16string out;
    std::size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i]);
        const int length = lead < 0x80 ? 1 : (lead >> 5) == 6 ? 2 : (lead >> 4) == 14 ? 3 : (lead >> 3) == 30 ? 4 : 0;
        char32_t code = length == 1 ? lead : length == 2 ? (lead & 0x1F) : length == 3 ? (lead & 0x0F) : (lead & 0x07);
        bool valid = length > 0 && i + length <= text.size();
        for (int k = 1; valid && k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            valid = (next & 0xC0) == 0x80;
            code = (code << 6) | (next & 0x3F);
        }
        if (!valid || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
            out.push_back(u'\uFFFD');
            ++i;
            continue;
        }
        if (code >= 0x10000) {
            code -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (code >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (code & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(code));
        }
        i += length;
    }
    return out;
}

std::optional<std::u16string> programPath()
{
    {
        std::lock_guard lock(testPathMutex);
        if (testPath)
            return testPath;
    }
    char path[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", path, sizeof path);
    if (length <= 0 || length >= static_cast<ssize_t>(sizeof path))
        return std::nullopt;
    return utf16FromUtf8(std::string(path, static_cast<std::size_t>(length)));
}

}  // namespace

std::uint32_t GetModuleFileNameW(HMODULE, char16_t* buffer, std::uint32_t size)
{
    const std::optional<std::u16string> path = programPath();
    if (!path || size == 0)
        return 0;
    if (path->size() >= size) {
        std::copy_n(path->begin(), size - 1, buffer);
        buffer[size - 1] = 0;
        return size;
    }
    std::copy(path->begin(), path->end(), buffer);
    buffer[path->size()] = 0;
    return static_cast<std::uint32_t>(path->size());
}

void setModuleFileNameForTest(std::optional<std::u16string> path)
{
    std::lock_guard lock(testPathMutex);
    testPath = std::move(path);
}

}  // namespace win
