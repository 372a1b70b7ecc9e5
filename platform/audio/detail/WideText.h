// Wide (UTF-16) strings handed out in task memory, as GetId and property values do. Any thread.
#pragma once

#include "platform/audio/WinTypes.h"

#include <string>
#include <string_view>

namespace win::detail {

LPWSTR taskMemoryString(std::u16string_view text);
LPWSTR taskMemoryStringFromUtf8(std::string_view text);

}  // namespace win::detail
