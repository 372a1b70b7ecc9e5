// Masks for what a problem report must not carry off the machine: the user's name and the names
// of media files. Pure functions of the text and the user name; any thread, no shared state.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace CorvelaneVideo {

// TEXT with each standing occurrence of the user name (bytes compared exactly, no ASCII letter or
// digit on either side) replaced by "<user>". A name shorter than 3 bytes masks nothing.
std::string maskUserName(std::string text);

// maskUserName, then, unless INCLUDE_FILE_NAMES, the name part of every media file name replaced
// by "file-" and the eight hexadecimal digits of its FNV-1a hash, the extension kept as written.
std::string maskReportText(const std::string& text, bool includeFileNames);

// The file-name mask alone.
std::string maskFileNames(std::string_view text);

// The 32-bit FNV-1a hash of BYTES.
std::uint32_t fnv1a(std::string_view bytes);

}  // namespace CorvelaneVideo
