// UTF-16 text of the platform calls as UTF-8 for the registry's files. Pure function.
#pragma once

#include <string>

namespace Corvelane::detail {

// Unpaired surrogates become U+FFFD.
std::string utf8FromUtf16(const std::u16string& text);

}  // namespace Corvelane::detail
