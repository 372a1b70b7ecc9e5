// The library path: the one key under which the library knows a file (items, folders, playlist
// entries): the path in lexical normal form with the system's separator, in UTF-8, compared byte
// by byte. The text forms below take the path style, so both styles' rules can be checked here.
// Pure functions, any thread.
#pragma once

#include "platform/text/Paths.h"

#include <filesystem>
#include <string>
#include <string_view>

namespace CorvelaneVideo {

using platform::PathStyle;

// The library path of PATH (not made absolute: callers pass absolute paths).
std::string libraryPath(const std::filesystem::path& path);
// The native path of a stored library path.
std::filesystem::path pathFromLibraryPath(std::string_view libraryPath);

// The standard lexical normal form of a UTF-8 path text: separators become the style's preferred
// one and collapse, "." elements go, an element followed by ".." goes with it.
std::string lexicallyNormal(std::string_view path, PathStyle style);

// Whether two library paths name one file under STYLE's rules: byte for byte, or up to letter
// case (as the library folds it) where the style ignores case.
bool sameFilePath(std::string_view a, std::string_view b, PathStyle style);

// A drive letter, colon and separator, a "\\server" or device prefix (Windows), or a leading
// "/" (POSIX).
bool isAbsolutePath(std::string_view path, PathStyle style);

// BASE / RELATIVE by the standard rules of appending: another root replaces the base, a leading
// separator keeps only the base's root name, anything else is appended after one separator.
std::string appendPath(std::string_view base, std::string_view relative, PathStyle style);

// The path less its last element and the separators before it; a root stays a root.
std::string parentPath(std::string_view path, PathStyle style);

// The last element of the path, its stem and its extension as standard path decomposition
// defines them ("." and ".." have no extension, nor has a name whose only dot comes first; on
// Windows anything from a colon in the name on is left out of stem and extension).
std::string fileNameOf(std::string_view path, PathStyle style);
std::string stemOf(std::string_view path, PathStyle style);
std::string extensionOf(std::string_view path, PathStyle style);

}  // namespace CorvelaneVideo
