// The text helpers of the library: UTF-8 forms of paths, the case folding used for sorting,
// searching and comparing, and display titles from file names. Pure functions, any thread.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace CorvelaneVideo {

// The path's UTF-8 form, not normalised (libraryPath gives the key form).
std::string pathToUtf8(const std::filesystem::path& path);

// ASCII capitals, Cyrillic capitals U+0400 to U+042F and Latin-1 capitals U+00C0 to U+00DE
// (not U+00D7) to small letters; every other byte and code point as it is.
std::string foldCase(std::string_view text);
// foldCase of TEXT appended to OUT, for callers that fold many texts into one buffer.
void appendFoldedCase(std::string& out, std::string_view text);

// The file's stem with "_" and "." as spaces and spaces collapsed; the whole file name when
// that leaves nothing.
std::string titleFromFileName(const std::filesystem::path& path);

}  // namespace CorvelaneVideo
