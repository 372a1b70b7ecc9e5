// std::filesystem::path to and from UTF-8, UTF-16 and std::wstring without ever building a path
// from a std::wstring or calling path::wstring() (libstdc++ throws on non-ASCII text there).
// Pure functions, any thread.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace platform {

std::filesystem::path pathFromUtf8(std::string_view utf8);
std::filesystem::path pathFromUtf16(std::u16string_view utf16);
std::filesystem::path pathFromWide(std::wstring_view wide);

std::string pathToUtf8(const std::filesystem::path& path);
std::u16string pathToUtf16(const std::filesystem::path& path);
std::wstring pathToWide(const std::filesystem::path& path);

// True when TEXT is an absolute path in this system's own form (the form that has no drive
// letter): such a path is judged by the volume it lies on, as a drive-letter path is.
bool isSystemAbsolutePath(std::u16string_view text);

// How this system spells paths: which characters separate elements and what a root looks like.
enum class PathStyle {
    windows,  // "\" and "/" separate; drive letters and "\\server" roots; "\" is preferred
    posix,    // only "/" separates; the one root is "/"
};
PathStyle nativePathStyle();

// Whether two paths that differ only in letter case name one file under STYLE's rules (Windows'
// file systems fold case; this system's do not).
bool pathsIgnoreLetterCase(PathStyle style);

}  // namespace platform
