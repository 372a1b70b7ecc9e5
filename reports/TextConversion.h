// UTF-16 (std::wstring, which holds UTF-32 here) to UTF-8 and back, never failing: each invalid
// unit or sequence becomes U+FFFD. Pure functions; any thread.
#pragma once

#include <string>

namespace CorvelaneVideo {

std::string wideToUtf8(const std::wstring& text);
std::wstring utf8ToWide(const std::string& text);

}  // namespace CorvelaneVideo
