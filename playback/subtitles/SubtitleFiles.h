// Subtitle files beside a video and the reading of one: the file-system side of the subtitle
// tracks, kept apart from the controller so that it can be tried on folders of its own. Any
// thread; a vanished or unreadable file is an error text, never an exception.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace CorvelaneVideo {

// Larger subtitle files are refused: they are read whole on the GUI thread.
inline constexpr std::uintmax_t maxSubtitleFileBytes = 64ull * 1024 * 1024;

// Regular files in VIDEO's folder with a subtitle extension (.srt .ass .ssa .vtt .sub .idx, in
// any case) whose stem is VIDEO's stem or begins with it and a '.'; sorted by UTF-16 code units.
std::vector<std::filesystem::path> subtitleFilesBeside(const std::filesystem::path& video);

// The whole of PATH, at most maxSubtitleFileBytes. False with the error text for the user.
bool readSubtitleFile(const std::filesystem::path& path, std::vector<char>& bytes, std::string& error);

// The part of PATH's stem after its last '.': "en" for Film.en.srt, empty for Film.srt.
std::string subtitleFileLanguage(const std::filesystem::path& path);

}  // namespace CorvelaneVideo
