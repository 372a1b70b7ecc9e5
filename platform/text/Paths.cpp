/*
 * Converts paths through their native byte string: other encodings become UTF-8 on the way in and
 * are made from native() on the way out. Nothing is normalized or looked up on disk.
 */
#include "platform/text/Paths.h"

#include "platform/text/Unicode.h"

namespace platform {

// Native paths here are byte strings; UTF-8 is their encoding throughout the program.
std::filesystem::path pathFromUtf8(std::string_view utf8)
{
    return std::filesystem::path(std::string(utf8));
}

std::filesystem::path pathFromUtf16(std::u16string_view utf16)
{
    return pathFromUtf8(utf16ToUtf8(utf16));
}

std::filesystem::path pathFromWide(std::wstring_view wide)
{
    return pathFromUtf8(wideToUtf8(wide));
}

std::string pathToUtf8(const std::filesystem::path& path)
{
    // The bytes are returned unchanged, even where they are not valid UTF-8.
    return path.native();
}

std::u16string pathToUtf16(const std::filesystem::path& path)
{
    return utf8ToUtf16(path.native());
}

std::wstring pathToWide(const std::filesystem::path& path)
{
    return utf8ToWide(path.native());
}

bool isSystemAbsolutePath(std::u16string_view text)
{
    // Only the first character counts: "/a" passes, "a/b" does not.
    return !text.empty() && text.front() == u'/';
}

PathStyle nativePathStyle()
{
    return PathStyle::posix;
}

bool pathsIgnoreLetterCase(PathStyle style)
{
    return style == PathStyle::windows;
}

}  // namespace platform
