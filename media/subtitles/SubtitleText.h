// Text tools the subtitle parsers share: the bytes of a subtitle file as UTF-8, line splitting,
// trimming, ASS field splitting. Pure functions; any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace CorvelaneVideo {

// By BOM (UTF-8, UTF-16LE, UTF-16BE), else unchanged when valid UTF-8, else Windows-1251.
std::string decodeSubtitleBytes(const std::vector<char>& bytes);

// The UTF-8 form of one code point, with no upper bound test.
void appendUtf8(std::string& out, std::uint32_t codePoint);

// Lines end at CR LF, a lone CR or a lone LF; the text after the last break is always a line.
std::vector<std::string> splitLines(const std::string& text);

// Removes CR, LF, blanks and tabs from the end, then blanks and tabs from the start.
std::string trimText(std::string text);
std::string_view trimView(std::string_view text);

// Cuts at commas from the left into at most COUNT fields, each trimmed but the last.
std::vector<std::string> splitAssFields(const std::string& line, std::size_t count);

// The lines joined with "\N" between them.
std::string joinAssLines(const std::vector<std::string>& lines);

// Every byte A-Z turned into a-z.
std::string asciiLower(std::string text);

}  // namespace CorvelaneVideo
