// Conversions between UTF-8 (std::string), UTF-16 (std::u16string) and UTF-32 (std::wstring,
// whose wchar_t is 32-bit here). Invalid input never fails: each ill-formed UTF-8 subpart, lone
// surrogate or out-of-range value becomes U+FFFD, as Windows' converters do. Pure functions.
#pragma once

#include <string>
#include <string_view>

namespace platform {

constexpr char32_t replacementCharacter = 0xFFFD;

std::u16string utf8ToUtf16(std::string_view text);
std::string utf16ToUtf8(std::u16string_view text);
std::wstring utf8ToWide(std::string_view text);
std::string wideToUtf8(std::wstring_view text);
std::wstring utf16ToWide(std::u16string_view text);
std::u16string wideToUtf16(std::wstring_view text);

// True when TEXT is well-formed UTF-8 (no overlong forms, surrogates or values past U+10FFFF).
bool isValidUtf8(std::string_view text);

// True when TEXT is well-formed UTF-16 (every surrogate paired).
bool isValidUtf16(std::u16string_view text);

}  // namespace platform
