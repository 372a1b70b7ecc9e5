// One code point at a time: the decoders and encoders behind Unicode.h and the code-page calls.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace platform::detail {

// Decodes the code point at TEXT[INDEX] and advances INDEX past it; an ill-formed sequence gives
// U+FFFD, advances past its maximal subpart (at least one byte) and clears VALID.
char32_t decodeUtf8(std::string_view text, std::size_t& index, bool& valid);

// Decodes the code point at TEXT[INDEX]; a lone surrogate gives U+FFFD and clears VALID.
char32_t decodeUtf16(std::u16string_view text, std::size_t& index, bool& valid);

// Values past U+10FFFF and surrogates give U+FFFD.
char32_t sanitizeCodePoint(char32_t value, bool& valid);

void appendUtf8(std::string& out, char32_t codePoint);

// Whole-text forms that also tell whether the input was well-formed.
std::u16string utf8ToUtf16(std::string_view text, bool& valid);
std::string utf16ToUtf8(std::u16string_view text, bool& valid);
void appendUtf16(std::u16string& out, char32_t codePoint);

}  // namespace platform::detail
