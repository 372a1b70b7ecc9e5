/*
 * Cuts a path text into root name, root directory and elements, then rebuilds, tests or trims it
 * from those parts, without asking the disk. splitPath does the cutting for normalising,
 * appending, the absolute test, the parent and the file name; stem and extension start from
 * fileNameOf. The parts are views into the caller's text, so they hold only while that text lives.
 * The style decides which separators and root names count, and only libraryPath picks the native
 * one itself.
 */
#include "library/database/LibraryPath.h"

#include "library/database/LibraryText.h"

#include <vector>

namespace CorvelaneVideo {

namespace {

bool isSeparator(char c, PathStyle style)
{
    return c == '/' || (style == PathStyle::windows && c == '\\');
}

char preferredSeparator(PathStyle style)
{
    return style == PathStyle::windows ? '\\' : '/';
}

bool isDriveLetter(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// The path cut at its root name, root directory and elements (repeated separators collapsed).
struct PathParts {
    std::string_view rootName;
    bool driveRoot = false;     // the root name is a drive letter and a colon
    bool rootDirectory = false;
    std::size_t rootEnd = 0;    // where the separators of the root directory end
    std::vector<std::string_view> elements;
    bool trailingSeparator = false;
};

// Two for a drive, at least three for a name after two separators: "\\server\share" gives 8, so
// "share" is already the first element. Three separators in a row name no root and count as a
// plain root directory.
std::size_t rootNameLength(std::string_view path, PathStyle style)
{
    if (style != PathStyle::windows)
        return 0;
    if (path.size() >= 2 && isDriveLetter(path[0]) && path[1] == ':')
        return 2;
    if (path.size() >= 3 && isSeparator(path[0], style) && isSeparator(path[1], style) &&
        !isSeparator(path[2], style)) {
        std::size_t end = 2;
        while (end < path.size() && !isSeparator(path[end], style))
            ++end;
        return end;
    }
    return 0;
}

PathParts splitPath(std::string_view path, PathStyle style)
{
    PathParts parts;
    const std::size_t nameLength = rootNameLength(path, style);
    parts.rootName = path.substr(0, nameLength);
    // Only a drive gives length 2, since a name after two separators has at least one character
    // more.
    parts.driveRoot = nameLength == 2;
    std::size_t at = nameLength;
    parts.rootDirectory = at < path.size() && isSeparator(path[at], style);
    while (at < path.size() && isSeparator(path[at], style))
        ++at;
    parts.rootEnd = at;
    while (at < path.size()) {
        std::size_t end = at;
        while (end < path.size() && !isSeparator(path[end], style))
            ++end;
        parts.elements.push_back(path.substr(at, end - at));
        at = end;
        while (at < path.size() && isSeparator(path[at], style))
            ++at;
    }
    // Counted only after an element: the separator of "C:\" belongs to the root directory, that of
    // "C:\a\" is trailing.
    parts.trailingSeparator = !parts.elements.empty() && isSeparator(path.back(), style);
    return parts;
}

std::string withPreferredSeparators(std::string_view text, PathStyle style)
{
    std::string out(text);
    for (char& c : out) {
        if (isSeparator(c, style))
            c = preferredSeparator(style);
    }
    return out;
}

// The name less what a Windows name holds from a colon on (a stream name, not part of the file).
std::string_view nameBeforeStream(std::string_view name, PathStyle style)
{
    if (style == PathStyle::windows) {
        const std::size_t colon = name.find(':');
        if (colon != std::string_view::npos)
            return name.substr(0, colon);
    }
    return name;
}

// Where a name's extension starts; the name's size when it has none.
std::size_t extensionStart(std::string_view name)
{
    if (name == "." || name == "..")
        return name.size();
    // The last dot counts: "clip.tar.gz" gives 8, the start of ".gz".
    const std::size_t dot = name.rfind('.');
    if (dot == std::string_view::npos || dot == 0)
        return name.size();
    return dot;
}

}  // namespace

std::string libraryPath(const std::filesystem::path& path)
{
    return lexicallyNormal(platform::pathToUtf8(path), platform::nativePathStyle());
}

std::filesystem::path pathFromLibraryPath(std::string_view libraryPath)
{
    return platform::pathFromUtf8(libraryPath);
}

// Keeps a stack of elements that ".." pops: "C:/a/./b/../c" keeps "a", drops ".", pushes and pops
// "b", and ends as "C:\a\c". A "." or a popping ".." in last place leaves a trailing separator, so
// "/a/b/.." becomes "/a/". Empty text stays empty, while "a/.." becomes ".".
std::string lexicallyNormal(std::string_view path, PathStyle style)
{
    if (path.empty())
        return {};
    const PathParts parts = splitPath(path, style);
    std::vector<std::string_view> kept;
    bool trailing = parts.trailingSeparator;
    for (std::size_t i = 0; i < parts.elements.size(); ++i) {
        const std::string_view element = parts.elements[i];
        const bool last = i + 1 == parts.elements.size();
        if (element == ".") {
            trailing = trailing || last;
            continue;
        }
        if (element == "..") {
            // A kept ".." has nothing to cancel, so "../.." stays whole.
            if (!kept.empty() && kept.back() != "..") {
                kept.pop_back();
                trailing = trailing || last;
                continue;
            }
            // Nothing lies above a root directory: "/../a" becomes "/a". Without one, as in
            // "C:..\a", the ".." must stay.
            if (kept.empty() && parts.rootDirectory)
                continue;
        }
        kept.push_back(element);
    }
    const char separator = preferredSeparator(style);
    std::string normal = withPreferredSeparators(parts.rootName, style);
    if (parts.rootDirectory)
        normal += separator;
    for (std::size_t i = 0; i < kept.size(); ++i) {
        if (i > 0)
            normal += separator;
        normal += kept[i];
    }
    // A separator after a final ".." is dropped, so "../" and ".." give the same key.
    if (trailing && !kept.empty() && kept.back() != "..")
        normal += separator;
    return normal.empty() ? std::string(".") : normal;
}

bool sameFilePath(std::string_view a, std::string_view b, PathStyle style)
{
    if (a == b)
        return true;
    // Neither text is normalised here, so both must already be in normal form.
    return platform::pathsIgnoreLetterCase(style) && foldCase(a) == foldCase(b);
}

bool isAbsolutePath(std::string_view path, PathStyle style)
{
    const PathParts parts = splitPath(path, style);
    if (style == PathStyle::posix)
        return parts.rootDirectory;
    // "C:a" is relative to the drive's current directory; a server name is absolute even without a
    // separator after it.
    return !parts.rootName.empty() && (!parts.driveRoot || parts.rootDirectory);
}

std::string appendPath(std::string_view base, std::string_view relative, PathStyle style)
{
    const PathParts add = splitPath(relative, style);
    const PathParts onto = splitPath(base, style);
    // Root names are compared byte for byte, so "c:x" onto "C:\a" comes back as "c:x".
    if (isAbsolutePath(relative, style) || (!add.rootName.empty() && add.rootName != onto.rootName))
        return std::string(relative);
    // Reached only in Windows style, as a leading "/" is already absolute in POSIX style: "\x"
    // onto "C:\a" gives "C:\x".
    if (add.rootDirectory)
        return std::string(onto.rootName) + std::string(relative.substr(add.rootName.size()));
    std::string joined(base);
    const bool baseHasFileName = !onto.elements.empty() && !onto.trailingSeparator;
    // "C:\a" and "\\server" need a separator before the addition; "C:\" has its own, and "C:" must
    // get none, because "C:\b" would name another place than "C:b".
    if (baseHasFileName || (!onto.rootDirectory && isAbsolutePath(base, style)))
        joined += preferredSeparator(style);
    joined += relative.substr(add.rootName.size());
    return joined;
}

std::string parentPath(std::string_view path, PathStyle style)
{
    const PathParts parts = splitPath(path, style);
    if (parts.elements.empty())
        return std::string(path);
    // The last element is a view into the path, so the pointer difference is its offset: 3 for
    // "/a/b/", which then ends as "/a".
    std::size_t end = static_cast<std::size_t>(parts.elements.back().data() - path.data());
    // Stopping at rootEnd keeps the root's separators, so "/a" gives "/".
    while (end > parts.rootEnd && isSeparator(path[end - 1], style))
        --end;
    return std::string(path.substr(0, end));
}

std::string fileNameOf(std::string_view path, PathStyle style)
{
    const PathParts parts = splitPath(path, style);
    if (parts.elements.empty() || parts.trailingSeparator)
        return {};
    return std::string(parts.elements.back());
}

std::string stemOf(std::string_view path, PathStyle style)
{
    // Held in a local because the view below points into it.
    const std::string name = fileNameOf(path, style);
    const std::string_view file = nameBeforeStream(name, style);
    return std::string(file.substr(0, extensionStart(file)));
}

std::string extensionOf(std::string_view path, PathStyle style)
{
    const std::string name = fileNameOf(path, style);
    const std::string_view file = nameBeforeStream(name, style);
    // A name without an extension gives an empty text, as extensionStart then returns its size.
    return std::string(file.substr(extensionStart(file)));
}

}  // namespace CorvelaneVideo
