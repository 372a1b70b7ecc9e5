// Language codes of subtitle and audio streams, brought to one form so that "en", "eng" and
// "English" choose the same track. Pure functions; any thread.
#pragma once

#include <string>

namespace CorvelaneVideo {

// The three-letter code of a known language in any of its forms (two letters, three letters,
// English name, older bibliographic codes), case-insensitively; other texts lower-cased.
std::string normalizeLanguage(std::string text);

// True when TEXT, lower-cased (ASCII), contains the lower-case NEEDLE; an empty needle always is.
bool containsNoCase(const std::string& text, const char* lowerCaseNeedle);

}  // namespace CorvelaneVideo
