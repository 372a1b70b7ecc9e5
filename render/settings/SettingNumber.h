// The number and line rules shared by the picture-side settings text forms ("key=value" lines,
// numbers always in the C locale, whatever the process or C++ global locale is).
// Pure functions; any thread.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace CorvelaneVideo {

// Nine significant digits in the default floating-point format: 1.1 -> "1.1", 0 -> "0".
std::string formatSettingNumber(double value);

// True when TEXT is one complete finite number as strtod reads it in the C locale (leading white
// space allowed, nothing after the number); VALUE then holds it.
bool readSettingNumber(std::string_view text, double& value);

// Calls ACCEPT(key, value) for every line of TEXT (split at line feeds only) that has an "=" after
// at least one character; the key is the text before the first "=".
void forEachSettingLine(std::string_view text,
                        const std::function<void(std::string_view key, std::string_view value)>& accept);

}  // namespace CorvelaneVideo
